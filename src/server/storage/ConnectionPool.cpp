/*
 * Lends out database connections through leases that return them on destruction. _open counts
 * slots, not just finished connections, and changes only under the mutex, which keeps acquire()
 * within the limit while connections open outside the lock.
 */
#include "server/storage/ConnectionPool.h"

#include "server/storage/StorageBudget.h"

#include <algorithm>

namespace server {

ConnectionPool::Lease::~Lease() {
    // A moved-from lease holds null and returns nothing.
    if (_connection) {
        _pool->release(std::move(_connection));
    }
}

ConnectionPool::ConnectionPool(Factory factory, int maxSize)
    : _factory(std::move(factory)), _maxSize(std::max(1, maxSize)) {}

void ConnectionPool::add(std::unique_ptr<SqlConnection> connection) {
    std::lock_guard lock(_mutex);
    _idle.push_back(std::move(connection));
    ++_open;
}

ConnectionPool::Lease ConnectionPool::acquire() {
    std::unique_lock lock(_mutex);
    auto available = [this] { return !_idle.empty() || _open < _maxSize; };
    // Every connection may be stuck behind a lock held elsewhere; the request gives up with its budget.
    if (auto deadline = StorageBudget::deadline()) {
        if (!_freed.wait_until(lock, *deadline, available)) {
            throw StorageBusy("no database connection became free within the storage budget");
        }
    } else {
        _freed.wait(lock, available);
    }
    if (!_idle.empty()) {
        auto connection = std::move(_idle.back());
        _idle.pop_back();
        return Lease(*this, std::move(connection));
    }
    // Takes the slot before unlocking, so concurrent callers cannot open past _maxSize.
    ++_open;
    lock.unlock();
    // Opening can take a while (a network round trip); other callers go on meanwhile.
    std::unique_ptr<SqlConnection> connection;
    try {
        connection = _factory();
    } catch (...) {
        // A failed open gives its slot back and wakes a waiter, which may try to open one itself.
        lock.lock();
        --_open;
        _freed.notify_one();
        throw;
    }
    return Lease(*this, std::move(connection));
}

void ConnectionPool::release(std::unique_ptr<SqlConnection> connection) {
    {
        std::lock_guard lock(_mutex);
        if (connection->broken()) {
            --_open;
        } else {
            _idle.push_back(std::move(connection));
        }
    }
    // Needed for a broken connection too: its freed slot lets a waiter open a new one.
    _freed.notify_one();
}

}  // namespace server
