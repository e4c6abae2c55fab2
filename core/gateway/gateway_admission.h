#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace tamsu {

// Who holds the gateway's connections. A stranger (head unread, token unchecked, or a route that
// needs no token) takes a place in a pool whose oldest member gives way when a newcomer finds it
// full; only a client whose token was checked takes one of the fixed user slots. So clients
// without the token, however many and however slow, cannot lock the users out.
class GatewayAdmission {
  public:
    GatewayAdmission(std::size_t max_strangers, std::size_t max_users)
        : m_max_strangers(max_strangers), m_max_users(max_users) {}

    // Places an accepted connection among the strangers; when they are all taken the oldest
    // stranger's socket is shut down, which ends its connection. Gives the connection's number.
    std::uint64_t admit(int socket);
    // Moves a stranger whose token was checked to a user slot; false when every slot is taken or
    // the stranger gave way to another.
    bool promote(std::uint64_t connection);
    // Gives back what the connection holds; called before its socket closes, so that no shutdown
    // reaches a descriptor that was reused.
    void leave(std::uint64_t connection);
    std::size_t users() const;

  private:
    struct Stranger {
        std::uint64_t connection;
        int socket;
    };

    mutable std::mutex m_lock;
    std::size_t m_max_strangers;
    std::size_t m_max_users;
    std::uint64_t m_next = 0;
    // Oldest first.
    std::list<Stranger> m_strangers;
    std::unordered_map<std::uint64_t, std::list<Stranger>::iterator> m_stranger_places;
    std::unordered_set<std::uint64_t> m_users;
};

} // namespace tamsu
