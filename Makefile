# The two commands a new machine needs: `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test bootstrap build-release build-debug bench clean format

bootstrap:
	@scripts/bootstrap

build-release: bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-debug: bootstrap
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

play: build-release
	@scripts/play build/release

# Tests run in the sanitized build: a memory fault fails the run rather than passing by luck.
test: build-debug
	@ctest --preset debug -j $(JOBS) --timeout 300

bench: build-release
	@scripts/bootstrap bench
	@for b in build/release/bench/bench_*; do $$b; done

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
