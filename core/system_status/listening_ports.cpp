/*
 * Runs lsof and turns its field output into one row per listening TCP port, kept only for
 * processes in this process's own tree. list_listening_ports gathers the allowed process ids first
 * and hands them with the decoded output to parse_lsof_listeners, which starts nothing itself.
 * listening_ports_json then puts the rows into JSON.
 */
#include "core/system_status/listening_ports.h"

#include "core/compute/numbers.h"
#include "core/support/log_lines.h"
#include "core/support/utf8.h"
#include "core/system_status/process_list.h"
#include "tamsu/platform/process.h"

#include <algorithm>
#include <chrono>

namespace tamsu {

// Other addresses count as public, including "*", which lsof prints for a socket bound to every
// interface.
bool is_loopback_address(std::string_view address) {
    return (address.size() >= 4 && address.starts_with("127.")) || address == "localhost" ||
           address == "[::1]";
}

std::vector<ListeningPort> parse_lsof_listeners(std::string_view output,
                                                std::unordered_set<std::uint32_t> const& allowed) {
    std::vector<ListeningPort> rows;
    std::uint32_t pid = 0;
    std::string command;
    for (std::string_view line : log_lines(output)) {
        if (line.empty() || static_cast<unsigned char>(line.front()) >= 0x80)
            continue;
        std::string_view const value = line.substr(1);
        switch (line.front()) {
        case 'p':
            // An unreadable id becomes 0 rather than leaving the previous process's id in force.
            pid = parse_unsigned<std::uint32_t>(value).value_or(0);
            break;
        case 'c':
            command = std::string(value);
            break;
        case 'n': {
            if (!allowed.contains(pid))
                break;
            // The last colon is the one before the port, as IPv6 addresses hold colons too:
            // "[::1]:3000" splits into "[::1]" and "3000".
            std::size_t const colon = value.rfind(':');
            if (colon == std::string_view::npos)
                break;
            auto const port = parse_unsigned<std::uint16_t>(value.substr(colon + 1));
            if (!port)
                break;
            bool const is_public = !is_loopback_address(value.substr(0, colon));
            // The first socket seen for a port sets the row's pid and command; later ones can only
            // make it public.
            auto const known = std::ranges::find(rows, *port, &ListeningPort::port);
            if (known == rows.end())
                rows.push_back(ListeningPort{*port, pid, command, is_public});
            else if (is_public)
                // A server on the port that is reachable from elsewhere makes the port so,
                // whichever of its sockets lsof happened to list first.
                known->is_public = true;
            break;
        }
        default:
            break;
        }
    }
    std::ranges::stable_sort(rows, {}, &ListeningPort::port);
    return rows;
}

Result<std::vector<ListeningPort>> list_listening_ports() {
    ProcessList const list = TRY(read_process_list());
    std::unordered_set<std::uint32_t> allowed;
    for (ProcessInfo const& member : process_tree(list, own_process_id()))
        allowed.insert(member.pid);
    platform::ProcessOptions options;
    options.program = "lsof";
    // -n and -P keep addresses and ports numeric, as the parser needs, and "pcn" asks for just the
    // three fields it reads.
    options.arguments = {"-nP", "-iTCP", "-sTCP:LISTEN", "-F", "pcn"};
    options.capture_limit = 32 * 1024 * 1024;
    auto const run = platform::run_captured(std::move(options), std::chrono::seconds(30));
    if (!run)
        return Error("could not list ports: " + run.error().text());
    // Command names can hold arbitrary bytes, while JSON text has to be valid UTF-8.
    return parse_lsof_listeners(decode_utf8_lossy(run->stdout_text), allowed);
}

Json listening_ports_json(std::vector<ListeningPort> const& ports) {
    // Starting from an explicit array makes an empty list come out as [] and not null.
    Json rows = Json::array();
    for (ListeningPort const& row : ports) {
        Json object = Json::object();
        object["port"] = row.port;
        object["pid"] = row.pid;
        object["command"] = row.command;
        object["public"] = row.is_public;
        rows.push_back(std::move(object));
    }
    return rows;
}

} // namespace tamsu
