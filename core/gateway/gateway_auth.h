#pragma once

#include "core/gateway/gateway_http.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

using TicketClock = std::chrono::steady_clock;

// A file that a browser may fetch without the token for a while, and the folder it was checked
// against: a ticket for an active workspace outside the base folder stays redeemable.
struct FileTicket {
    TicketClock::time_point created;
    std::filesystem::path path;
    std::filesystem::path root;
};

// What the file ticket looked up gives: the file and its folder, or why not.
enum class TicketLookup { Found, Expired };

// The credentials of one running gateway, made fresh by each start.
class GatewayAuth {
  public:
    GatewayAuth(std::string token, bool read_only) : m_token(std::move(token)), m_read_only(read_only) {}

    std::string token() const;
    // Replaces the token; open event relays notice through the generation and end.
    void replace_token(std::string token);
    std::uint64_t generation() const { return m_generation.load(); }

    bool read_only() const { return m_read_only.load(); }
    void set_read_only(bool read_only) { m_read_only.store(read_only); }

    // Removes the tickets of 600 seconds or more and adds a new one.
    std::string issue_file_ticket(std::filesystem::path path, std::filesystem::path root);
    // The ticket's file and root while it is at most 599 whole seconds old.
    std::optional<FileTicket> redeem_file_ticket(std::string_view ticket) const;
    std::size_t ticket_count() const;

    // The clock of the tickets; tests move it.
    std::function<TicketClock::time_point()> now = [] { return TicketClock::now(); };

  private:
    mutable std::mutex m_token_lock;
    std::string m_token;
    std::atomic<std::uint64_t> m_generation = 0;
    std::atomic<bool> m_read_only;
    mutable std::mutex m_ticket_lock;
    std::map<std::string, FileTicket, std::less<>> m_tickets;
};

// Whether the request carries the token: a Bearer or Basic "Authorization" (the first one only;
// the scheme in any letter case; Basic with the token as the password, whatever the user name),
// else the "token" query parameter, or "auth_token" holding such a basic credential. Compared in
// constant time.
bool check_gateway_auth(GatewayRequest const& request, std::string_view token);

// The query without the gateway's own credentials ("token" and "auth_token", their names read as
// the agent server decodes them): they are not the agent server's, which would refuse them as its own.
std::optional<std::string> query_without_credentials(std::optional<std::string> const& query);

} // namespace tamsu
