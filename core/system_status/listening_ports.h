#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tamsu {

struct ListeningPort {
    std::uint16_t port = 0;
    std::uint32_t pid = 0;
    std::string command;
    // Reachable from other machines: some socket on the port listens on a non-loopback address.
    bool is_public = false;

    bool operator==(ListeningPort const&) const = default;
};

// The rows of lsof's field output ("p", "c" and "n" records) for the allowed processes: one per
// port, by port. A port counts as public when any of its sockets in those processes listens
// beyond loopback.
std::vector<ListeningPort> parse_lsof_listeners(std::string_view output,
                                                std::unordered_set<std::uint32_t> const& allowed);

// Whether an lsof address ("127.0.0.1", "[::1]", "localhost", "*", ...) is reachable only from
// this machine.
bool is_loopback_address(std::string_view address);

// The TCP ports on which this process or any process below it listens.
Result<std::vector<ListeningPort>> list_listening_ports();

Json listening_ports_json(std::vector<ListeningPort> const& ports);

} // namespace tamsu
