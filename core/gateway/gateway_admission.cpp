#include "core/gateway/gateway_admission.h"

#include <sys/socket.h>

namespace tamsu {

std::uint64_t GatewayAdmission::admit(int socket, std::string address) {
    std::lock_guard const guard(m_lock);
    while (!m_strangers.empty() && m_strangers.size() >= m_max_strangers) {
        Stranger const& oldest = m_strangers.front();
        ::shutdown(oldest.socket, SHUT_RDWR);
        m_stranger_places.erase(oldest.connection);
        m_strangers.pop_front();
    }
    std::uint64_t const connection = ++m_next;
    m_strangers.push_back({connection, socket, std::move(address)});
    m_stranger_places.emplace(connection, std::prev(m_strangers.end()));
    return connection;
}

bool GatewayAdmission::promote(std::uint64_t connection) {
    std::lock_guard const guard(m_lock);
    if (m_users.contains(connection))
        return true;
    auto const place = m_stranger_places.find(connection);
    // A stranger that gave way has lost its socket, and may have lost part of its request.
    if (place == m_stranger_places.end() || m_users.size() >= m_max_users)
        return false;
    std::size_t& of_address = m_users_of_address[place->second->address];
    if (of_address >= share())
        return false;
    ++of_address;
    m_users.emplace(connection, std::move(place->second->address));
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
    if (auto const user = m_users.find(connection); user != m_users.end()) {
        if (auto const count = m_users_of_address.find(user->second);
            count != m_users_of_address.end() && --count->second == 0)
            m_users_of_address.erase(count);
        m_users.erase(user);
    }
}

std::size_t GatewayAdmission::users() const {
    std::lock_guard const guard(m_lock);
    return m_users.size();
}

} // namespace tamsu
