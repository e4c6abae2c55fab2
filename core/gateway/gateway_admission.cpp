/*
 * Keeps the books on gateway connections under one lock: a connection is admitted as a stranger,
 * may be promoted to a user and must leave before its socket closes. Promotion waits on a
 * condition that is signalled when a user leaves or a stranger is pushed out. Per-address counts
 * and the total for other addresses change together with the user table, and the limits are
 * checked against them.
 */
#include "core/gateway/gateway_admission.h"

#include <algorithm>
#include <array>
#include <sys/socket.h>

namespace tamsu {

std::uint64_t GatewayAdmission::admit(int socket, std::string address) {
    std::lock_guard const guard(m_lock);
    while (!m_strangers.empty() && m_strangers.size() >= m_max_strangers) {
        // Shutdown ends the traffic but leaves the descriptor open for its owner to close. The
        // wake-up below lets a promotion waiting for this stranger see that its place is gone.
        Stranger const& oldest = m_strangers.front();
        ::shutdown(oldest.socket, SHUT_RDWR);
        m_stranger_places.erase(oldest.connection);
        m_strangers.pop_front();
        m_freed.notify_all();
    }
    std::uint64_t const connection = ++m_next;
    m_strangers.push_back({connection, socket, std::move(address)});
    m_stranger_places.emplace(connection, std::prev(m_strangers.end()));
    return connection;
}

// Expects the lock to be held. With 64 user slots, another address may hold 8, of them 4 streams;
// all others together may hold 56, of them 32 streams. The desktop's address is bound only by the
// full 64.
GatewayAdmission::Room GatewayAdmission::room_for(std::string const& address, Use use) const {
    if (m_users.size() >= m_max_users)
        return Room::Taken;
    if (is_own_address(address))
        return Room::Free;
    auto const found = m_held.find(address);
    Held const held = found == m_held.end() ? Held{} : found->second;
    if (use == Use::Stream && (held.streams >= stream_share() || m_others.streams >= stream_pool()))
        return Room::StreamsTaken;
    if (m_others.all + kept_for_own() >= m_max_users || held.all >= share())
        return Room::Taken;
    return Room::Free;
}

bool GatewayAdmission::promote(std::uint64_t connection, Use use, std::chrono::milliseconds wait) {
    std::unique_lock lock(m_lock);
    if (m_users.contains(connection))
        return true;
    // The deadline is fixed once, so wake-ups that bring no room do not lengthen the wait.
    auto const deadline = std::chrono::steady_clock::now() + wait;
    auto place = m_stranger_places.find(connection);
    while (true) {
        // A stranger that gave way has lost its socket, and may have lost part of its request.
        if (place == m_stranger_places.end())
            return false;
        Room const room = room_for(place->second->address, use);
        if (room == Room::Free)
            break;
        if (room == Room::StreamsTaken)
            return false;
        if (m_freed.wait_until(lock, deadline) == std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline)
            return false;
        // The wait released the lock, so the old iterator may be gone and the place must be looked
        // up again.
        place = m_stranger_places.find(connection);
    }
    std::string address = std::move(place->second->address);
    bool const stream = use == Use::Stream;
    Held& held = m_held[address];
    ++held.all;
    held.streams += stream ? 1 : 0;
    if (!is_own_address(address)) {
        ++m_others.all;
        m_others.streams += stream ? 1 : 0;
    }
    m_users.emplace(connection, User{std::move(address), use});
    m_strangers.erase(place->second);
    m_stranger_places.erase(place);
    return true;
}

void GatewayAdmission::leave(std::uint64_t connection) {
    std::lock_guard const guard(m_lock);
    if (auto const place = m_stranger_places.find(connection); place != m_stranger_places.end()) {
        m_strangers.erase(place->second);
        m_stranger_places.erase(place);
    }
    auto const user = m_users.find(connection);
    if (user == m_users.end())
        return;
    std::size_t const stream = user->second.use == Use::Stream ? 1 : 0;
    if (auto const held = m_held.find(user->second.address); held != m_held.end()) {
        --held->second.all;
        held->second.streams -= stream;
        // Dropping empty counts keeps the map from growing with every address ever seen.
        if (held->second.all == 0)
            m_held.erase(held);
    }
    if (!is_own_address(user->second.address)) {
        --m_others.all;
        m_others.streams -= stream;
    }
    m_users.erase(user);
    m_freed.notify_all();
}

std::size_t GatewayAdmission::users() const {
    std::lock_guard const guard(m_lock);
    return m_users.size();
}

bool is_own_address(std::string_view address) {
    return address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1";
}

bool is_stream_request(std::string_view method, std::string_view decoded_path) {
    if (method != "GET")
        return false;
    while (decoded_path.ends_with('/'))
        decoded_path.remove_suffix(1);
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is compared.
    std::string_view const last = decoded_path.substr(decoded_path.rfind('/') + 1);
    return last == "event" || last == "events";
}

} // namespace tamsu
