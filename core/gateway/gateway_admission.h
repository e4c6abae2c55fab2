#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tamsu {

// Who holds the gateway's connections. A stranger (head unread, token unchecked, or a route that
// needs no token) takes a place in a pool whose oldest member gives way when a newcomer finds it
// full; only a client whose token was checked takes one of the fixed user slots, and one address
// takes at most half of them. So clients without the token, however many and however slow, cannot
// lock the users out, nor can one machine's clients (say, a flock of streams whose laptop went to
// sleep) lock out another's.
class GatewayAdmission {
  public:
    GatewayAdmission(std::size_t max_strangers, std::size_t max_users)
        : m_max_strangers(max_strangers), m_max_users(max_users) {}

    // Places an accepted connection from that address among the strangers; when they are all
    // taken the oldest stranger's socket is shut down, which ends its connection. Gives the
    // connection's number.
    std::uint64_t admit(int socket, std::string address);
    // Moves a stranger whose token was checked to a user slot; false when every slot is taken,
    // its address holds its share, or the stranger gave way to another.
    bool promote(std::uint64_t connection);
    // The user slots one address may hold.
    std::size_t share() const { return m_max_users > 1 ? m_max_users / 2 : 1; }
    // Gives back what the connection holds; called before its socket closes, so that no shutdown
    // reaches a descriptor that was reused.
    void leave(std::uint64_t connection);
    std::size_t users() const;

  private:
    struct Stranger {
        std::uint64_t connection;
        int socket;
        std::string address;
    };

    mutable std::mutex m_lock;
    std::size_t m_max_strangers;
    std::size_t m_max_users;
    std::uint64_t m_next = 0;
    // Oldest first.
    std::list<Stranger> m_strangers;
    std::unordered_map<std::uint64_t, std::list<Stranger>::iterator> m_stranger_places;
    // Each user's address, and how many users each address has.
    std::unordered_map<std::uint64_t, std::string> m_users;
    std::unordered_map<std::string, std::size_t> m_users_of_address;
};

} // namespace tamsu
