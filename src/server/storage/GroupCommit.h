#pragma once

#include "server/storage/StorageBudget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

namespace server {

// Writes that arrive while another is being committed are committed together, in one transaction:
// with one writer at a time on SQLite, a save otherwise waits for the lock and then pays a whole
// transaction of its own. No thread of its own: whoever finds no batch being written writes the queue
// (its own job among them), the others wait for their result.
//
// `Job` carries `failure` (std::exception_ptr), `done` (bool), `then` (void (*)(Job*)) and `deadline`
// (std::optional<StorageBudget::Clock::time_point>). The writer gets the jobs of one batch and sets
// `failure` on those that failed alone; when it throws, the batch as a whole failed and every job in it
// gets that error. Nothing returns from submit(), and no posted job's `then` runs, before the batch
// holding the job was committed (or failed), so an acknowledged write is a committed one.
//
// A socket thread cannot wait: it post()s its job and gets `then` called later, by whichever thread
// wrote the batch. drain(), run on a thread of its own, writes whenever posted jobs wait and no
// submit() is writing; it is woken only when it is idle, so saves arriving during a batch cost no
// wake-up each.
template <class Job>
class GroupCommit {
public:
    // With `watch`, drain() looks out that long for the next posted job before it goes to sleep.
    explicit GroupCommit(std::size_t maxBatch = 64, std::chrono::microseconds watch = {})
        : _maxBatch(std::max<std::size_t>(1, maxBatch)), _watch(watch) {}

    // Blocks until `job` is written; rethrows its failure. A job still queued when the caller's storage
    // budget runs out is taken back and reported busy (nothing of it was written).
    template <class Writer>
    void submit(Job& job, Writer&& write) {
        std::unique_lock lock(_mutex);
        _queue.push_back(&job);
        auto deadline = StorageBudget::deadline();
        while (!job.done) {
            if (!_writing) {
                writeBatch(lock, write);
                continue;
            }
            if (!deadline) {
                _changed.wait(lock);
                continue;
            }
            if (_changed.wait_until(lock, *deadline) == std::cv_status::timeout && !job.done) {
                auto queued = std::find(_queue.begin(), _queue.end(), &job);
                if (queued != _queue.end()) {
                    _queue.erase(queued);
                    throw StorageBusy("other saves held the database past the storage budget");
                }
                // Already in a batch being written: its outcome is on its way, and the writer has a
                // budget of its own.
                deadline.reset();
            }
        }
        if (job.failure) std::rethrow_exception(job.failure);
    }

    // Queues `job` and returns at once; `job.then(&job)` runs once it is written or failed, on the
    // writing thread, and is the last the queue does with the job. A job whose `deadline` passes while
    // it waits is taken back unwritten with StorageBusy as its failure.
    void post(Job& job) {
        std::lock_guard lock(_mutex);
        _queue.push_back(&job);
        ++_posted;
        _postedSeen.store(true, std::memory_order_release);
        if (!_writing) _changed.notify_all();
    }

    // Writes the batches of posted jobs until close() and the queue has emptied; the caller's thread is
    // the writer.
    template <class Writer>
    void drain(Writer&& write) {
        std::unique_lock lock(_mutex);
        auto ready = [&] { return (_posted > 0 && !_writing) || (_closed && _queue.empty()); };
        for (;;) {
            if (!ready() && spinFor(lock)) continue;
            _changed.wait(lock, ready);
            if (_posted == 0 && _closed && _queue.empty()) return;
            writeBatch(lock, write);
        }
    }

    // Lets drain() return once the queue is empty. Jobs posted after it are still written while drain()
    // runs.
    void close() {
        std::lock_guard lock(_mutex);
        _closed = true;
        _changed.notify_all();
    }

    // Jobs waiting for a batch; for tests.
    std::size_t queued() const {
        std::lock_guard lock(_mutex);
        return _queue.size();
    }

private:
    // Under load the next job comes within microseconds of a batch: watching for it a moment keeps the
    // writer from going to sleep and being woken again for every batch, which on a busy or virtual
    // machine costs far more than the watch. True when a job was posted meanwhile.
    bool spinFor(std::unique_lock<std::mutex>& lock) {
        if (_watch.count() <= 0) return false;
        _postedSeen.store(false, std::memory_order_relaxed);
        lock.unlock();
        auto until = std::chrono::steady_clock::now() + _watch;
        bool seen = false;
        for (;;) {
            seen = _postedSeen.load(std::memory_order_acquire);
            if (seen || std::chrono::steady_clock::now() >= until) break;
#if defined(__x86_64__)
            __builtin_ia32_pause();
#endif
        }
        lock.lock();
        return seen;
    }

    template <class Writer>
    void writeBatch(std::unique_lock<std::mutex>& lock, Writer& write) {
        _writing = true;
        std::vector<Job*> batch;
        std::vector<Job*> expired;
        auto now = StorageBudget::Clock::now();
        std::size_t taken = 0;
        while (taken < _queue.size() && batch.size() < _maxBatch) {
            Job* job = _queue[taken++];
            if (job->then && job->deadline && *job->deadline <= now)
                expired.push_back(job);
            else
                batch.push_back(job);
        }
        _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(taken));
        std::vector<Job*> posted;
        for (Job* job : batch)
            if (job->then) posted.push_back(job);
        _posted -= posted.size() + expired.size();
        lock.unlock();
        for (Job* job : expired) {
            job->failure = std::make_exception_ptr(StorageBusy("other saves held the database past the storage budget"));
            job->done = true;
            job->then(job);
        }
        if (!batch.empty()) {
            try {
                write(batch);
            } catch (...) {
                std::exception_ptr failure = std::current_exception();
                for (Job* job : batch) job->failure = failure;
            }
        }
        lock.lock();
        // A job that was submit()ted may be gone as soon as it reads done, so only posted ones are
        // touched after the lock is given up.
        for (Job* job : batch) job->done = true;
        _writing = false;
        _changed.notify_all();
        lock.unlock();
        for (Job* job : posted) job->then(job);
        lock.lock();
    }

    std::size_t _maxBatch;
    std::chrono::microseconds _watch;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Job*> _queue;
    // Posted jobs among the queued ones.
    std::size_t _posted = 0;
    // Set by post(), for the writer watching without the lock.
    std::atomic<bool> _postedSeen{false};
    bool _writing = false;
    bool _closed = false;
};

}  // namespace server
