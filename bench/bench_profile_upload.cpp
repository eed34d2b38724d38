// What a profile save spends on its body before storage: the full parse, key checks, two fields set
// and the print the server stores, against the one-pass reading keno-server uses for ordinary bodies.
//
//   bench_profile_upload [--benchmark_filter=...]     KENO_BENCH_PROFILE=FILE (default:
//                                                     bench/server/profile-3k.json)
#include "server/ProfileUpload.h"
#include "wire/ProfileDocument.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::string profileBody() {
    const char* path = std::getenv("KENO_BENCH_PROFILE");
    std::ifstream in(path && *path ? path : KENO_BENCH_SOURCE_DIR "/server/profile-3k.json",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) throw std::runtime_error("cannot read the bench profile");
    return text.str();
}

void BM_ProfileBodyByTree(benchmark::State& state) {
    const std::string body = profileBody();
    for (auto _ : state) {
        auto document = nlohmann::ordered_json::parse(body);
        std::string problem;
        if (!wire::validateProfileDocumentKeys(document, problem)) state.SkipWithError("refused");
        document["loyaltyStartDate"] = "2026-12-25T03:04:05Z";
        document["forcePush"] = false;
        benchmark::DoNotOptimize(document.dump());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProfileBodyByTree);

void BM_ProfileBodyInOnePass(benchmark::State& state) {
    const std::string body = profileBody();
    for (auto _ : state) {
        auto upload = server::ProfileUpload::read(body, 64);
        if (!upload) state.SkipWithError("not taken by the one pass");
        benchmark::DoNotOptimize(upload->print("2026-12-25T03:04:05Z"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProfileBodyInOnePass);

}  // namespace

BENCHMARK_MAIN();
