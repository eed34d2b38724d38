#pragma once

#include "server/storage/StorageBudget.h"

#include <algorithm>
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
// `Job` carries `failure` (std::exception_ptr) and `done` (bool). The writer gets the jobs of one batch
// and sets `failure` on those that failed alone; when it throws, the batch as a whole failed and every
// job in it gets that error. Nothing returns from submit() before the batch holding its job was
// committed (or failed), so an acknowledged write is a committed one.
template <class Job>
class GroupCommit {
public:
    explicit GroupCommit(std::size_t maxBatch = 64) : _maxBatch(std::max<std::size_t>(1, maxBatch)) {}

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

    // Jobs waiting for a batch; for tests.
    std::size_t queued() const {
        std::lock_guard lock(_mutex);
        return _queue.size();
    }

private:
    template <class Writer>
    void writeBatch(std::unique_lock<std::mutex>& lock, Writer& write) {
        _writing = true;
        std::size_t count = std::min(_queue.size(), _maxBatch);
        std::vector<Job*> batch(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(count));
        _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(count));
        lock.unlock();
        try {
            write(batch);
        } catch (...) {
            std::exception_ptr failure = std::current_exception();
            for (Job* job : batch) job->failure = failure;
        }
        lock.lock();
        for (Job* job : batch) job->done = true;
        _writing = false;
        _changed.notify_all();
    }

    std::size_t _maxBatch;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Job*> _queue;
    bool _writing = false;
};

}  // namespace server
