#include "core/gateway/gateway_auth.h"

#include "core/support/ascii_text.h"
#include "core/support/base64.h"
#include "core/support/hashing.h"
#include "core/support/percent_encoding.h"
#include "core/support/random.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <algorithm>
#include <array>

namespace tamsu {

namespace {

constexpr std::chrono::seconds ticket_life{600};

std::chrono::seconds whole_seconds(TicketClock::duration age) {
    return std::chrono::duration_cast<std::chrono::seconds>(age);
}

// The credential after the scheme, trimmed; the header is taken as bytes, so a value that is not
// UTF-8 compares unequal rather than being read.
std::string_view credential_after(std::string_view value, std::size_t scheme_length) {
    std::string_view const rest = value.substr(scheme_length);
    return is_valid_utf8(rest) ? trim_white_space(rest) : rest;
}

// Basic authentication with the token as the password: the agent server's own clients send the
// user name they were given, "opencode" unless told otherwise, and the password is the secret.
bool basic_password_is(std::string_view credential, std::string_view token) {
    auto const decoded = decode_base64(credential);
    if (!decoded)
        return false;
    std::size_t const colon = decoded->find(':');
    return colon != std::string::npos && secrets_equal(std::string_view(*decoded).substr(colon + 1), token);
}

} // namespace

std::string GatewayAuth::token() const {
    std::lock_guard const guard(m_token_lock);
    return m_token;
}

void GatewayAuth::replace_token(std::string token) {
    std::lock_guard const guard(m_token_lock);
    m_token = std::move(token);
    m_generation.fetch_add(1);
}

std::string GatewayAuth::issue_file_ticket(std::filesystem::path path, std::filesystem::path root) {
    std::lock_guard const guard(m_ticket_lock);
    auto const moment = now();
    std::erase_if(m_tickets, [&](auto const& entry) {
        return whole_seconds(moment - entry.second.created) >= ticket_life;
    });
    std::string ticket = random_hex(24);
    m_tickets.insert_or_assign(ticket, FileTicket{moment, std::move(path), std::move(root)});
    return ticket;
}

std::optional<FileTicket> GatewayAuth::redeem_file_ticket(std::string_view ticket) const {
    std::lock_guard const guard(m_ticket_lock);
    auto const found = m_tickets.find(ticket);
    if (found == m_tickets.end())
        return std::nullopt;
    if (whole_seconds(now() - found->second.created) >= ticket_life)
        return std::nullopt;
    return found->second;
}

std::size_t GatewayAuth::ticket_count() const {
    std::lock_guard const guard(m_ticket_lock);
    return m_tickets.size();
}

bool check_gateway_auth(GatewayRequest const& request, std::string_view token) {
    // An empty token would let an empty credential in.
    if (token.empty())
        return false;
    if (auto const value = request.header("authorization"); value && value->size() >= 6) {
        // The scheme is matched in any letter case, as clients write it either way.
        if (starts_with_ignoring_ascii_case(*value, "Bearer ") &&
            secrets_equal(credential_after(*value, 7), token))
            return true;
        if (starts_with_ignoring_ascii_case(*value, "Basic ") &&
            basic_password_is(credential_after(*value, 6), token))
            return true;
    }
    if (auto const given = query_param(request.query, "token"); given && secrets_equal(*given, token))
        return true;
    // The agent server's clients put their basic credential here, with whatever user name they were given.
    if (auto const given = query_param(request.query, "auth_token");
        given && basic_password_is(*given, token))
        return true;
    return false;
}

std::optional<std::string> query_without_credentials(std::optional<std::string> const& query) {
    if (!query)
        return std::nullopt;
    constexpr std::array credential_names = {"token", "auth_token"};
    std::string kept;
    std::string_view rest = *query;
    while (true) {
        std::size_t const end = rest.find('&');
        std::string_view const piece = rest.substr(0, end);
        std::string const name = decode_form_escapes(piece.substr(0, piece.find('=')));
        if (!piece.empty() && std::ranges::find(credential_names, name) == credential_names.end())
            kept += (kept.empty() ? "" : "&") + std::string(piece);
        if (end == std::string_view::npos)
            return kept;
        rest.remove_prefix(end + 1);
    }
}

} // namespace tamsu
