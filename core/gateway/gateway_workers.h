#pragma once

#include "core/gateway/gateway_state.h"
#include "core/support/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamsu {

// The threads that serve the gateway's accepted connections. Starting a thread costs more than a
// short request takes, so a few threads are kept: one that finishes waits for the next connection,
// while those beyond the kept few end with their connection. Only a waiting thread is handed a
// connection, so nothing queues behind a busy one.
class GatewayWorkers {
  public:
    GatewayWorkers(std::shared_ptr<GatewayContext> context, std::size_t kept);
    // Ends the waiting threads; busy ones end with their connection.
    ~GatewayWorkers();
    GatewayWorkers(GatewayWorkers const&) = delete;
    GatewayWorkers& operator=(GatewayWorkers const&) = delete;

    // Serves the connection on a waiting thread or a new one; false when no thread could be
    // started, and then the socket is closed.
    bool serve(UniqueFd socket, std::uint64_t connection);

    // What the threads share with the accepting one; defined beside them.
    struct Shared;

  private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace tamsu
