#pragma once

#include <sys/socket.h>

namespace tamsu {

// Whether an address is one of the public internet's: not loopback, link-local, private, shared,
// multicast, reserved or unspecified, for IPv4 and IPv6 alike (IPv4 written inside IPv6 is read as
// the IPv4 it holds). Other families are not public.
bool is_public_address(sockaddr const* address, socklen_t length);

} // namespace tamsu
