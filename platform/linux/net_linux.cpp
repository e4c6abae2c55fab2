/*
 * Opens a TCP listener on the IPv4 loopback address with a port the system picks, and can also
 * just report such a port.
 */
#include "core/support/unique_fd.h"
#include "tamsu/platform/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tamsu::platform {

Result<LoopbackListener> listen_on_loopback(int backlog) {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener)
        return last_os_error();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Zero lets the system choose a free port; getsockname below then tells which.
    address.sin_port = 0;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return last_os_error();
    if (::listen(listener.get(), backlog) != 0)
        return last_os_error();
    socklen_t length = sizeof address;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return last_os_error();
    return LoopbackListener{std::move(listener), ntohs(address.sin_port)};
}

Result<std::uint16_t> probe_free_loopback_port() {
    // The listener closes on return, so the port is free for the caller but no longer held.
    LoopbackListener const listener = TRY(listen_on_loopback(128));
    return listener.port;
}

} // namespace tamsu::platform
