#pragma once

#include "server/storage/SqlConnection.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace server {

// Hands each connection to one caller at a time. Connections are opened on demand up to the limit;
// a broken one is dropped when it comes back, so the next caller gets a fresh one.
class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<SqlConnection>()>;

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> connection)
            : _pool(&pool), _connection(std::move(connection)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        ~Lease();

        SqlConnection& operator*() const { return *_connection; }
        SqlConnection* operator->() const { return _connection.get(); }

    private:
        ConnectionPool* _pool;
        std::unique_ptr<SqlConnection> _connection;
    };

    ConnectionPool(Factory factory, int maxSize);

    // Seeds the pool with an already open connection (the one migrations ran on).
    void add(std::unique_ptr<SqlConnection> connection);
    // Waits for a free connection; throws StorageError when a new one cannot be opened.
    Lease acquire();

private:
    void release(std::unique_ptr<SqlConnection> connection);

    Factory _factory;
    int _maxSize;
    std::mutex _mutex;
    std::condition_variable _freed;
    std::vector<std::unique_ptr<SqlConnection>> _idle;
    // Connections that exist, idle or leased, plus those being opened.
    int _open = 0;
};

}  // namespace server
