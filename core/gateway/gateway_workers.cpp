/*
 * Hands each accepted connection to a waiting thread, or starts a detached one when none is free.
 * A thread handles its connection without the lock, then either ends or waits in the shared state
 * for another. The destructor joins nothing: it marks the state closed and wakes the waiters, and
 * each thread's own reference keeps the state alive after that.
 */
#include "core/gateway/gateway_workers.h"

#include "core/gateway/gateway_server.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tamsu {

struct GatewayWorkers::Shared {
    struct Connection {
        UniqueFd socket;
        std::uint64_t number = 0;
    };

    std::shared_ptr<GatewayContext> context;
    std::size_t kept = 0;
    std::mutex lock;
    std::condition_variable handed;
    // Never longer than `waiting`: each connection here has a thread about to take it.
    std::deque<Connection> handed_over;
    // A thread counts here until it has woken and holds the lock again, so one already notified
    // still counts.
    std::size_t waiting = 0;
    bool closed = false;
};

namespace {

using Connection = GatewayWorkers::Shared::Connection;

void work(std::shared_ptr<GatewayWorkers::Shared> const& shared, Connection first) {
    Connection current = std::move(first);
    while (true) {
        handle_gateway_connection(std::move(current.socket), shared->context, current.number);
        std::unique_lock guard(shared->lock);
        if (shared->closed || shared->waiting >= shared->kept)
            return;
        ++shared->waiting;
        shared->handed.wait(guard, [&] { return !shared->handed_over.empty() || shared->closed; });
        --shared->waiting;
        // Empty here means that closing ended the wait; a connection handed over before that is
        // still served.
        if (shared->handed_over.empty())
            return;
        current = std::move(shared->handed_over.front());
        shared->handed_over.pop_front();
    }
}

} // namespace

GatewayWorkers::GatewayWorkers(std::shared_ptr<GatewayContext> context, std::size_t kept)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->context = std::move(context);
    m_shared->kept = kept;
}

GatewayWorkers::~GatewayWorkers() {
    {
        std::lock_guard const guard(m_shared->lock);
        m_shared->closed = true;
    }
    m_shared->handed.notify_all();
}

bool GatewayWorkers::serve(UniqueFd socket, std::uint64_t connection) {
    {
        std::lock_guard const guard(m_shared->lock);
        // With one thread waiting and one connection handed over but not yet taken, 1 < 1 fails
        // and a new thread starts.
        if (m_shared->handed_over.size() < m_shared->waiting) {
            m_shared->handed_over.push_back({std::move(socket), connection});
            m_shared->handed.notify_one();
            return true;
        }
    }
    try {
        std::thread([shared = m_shared, first = Connection{std::move(socket), connection}]() mutable {
            work(shared, std::move(first));
        }).detach();
        return true;
    } catch (std::system_error const&) {
        return false;
    }
}

} // namespace tamsu
