#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tamsu {

// Who holds the gateway's connections. A stranger (head unread, token unchecked, or a route that
// needs no token) takes a place in a pool whose oldest member gives way when a newcomer finds it
// full; only a client whose token was checked takes one of the fixed user slots. Of those, the
// desktop's own address (the loopback one the gateway names) may take any, and a few are kept for
// it alone; every other address takes a small share, of which only part may be event streams, and
// the streams of all of them together leave slots for short requests. So neither strangers, however
// many and slow, nor a few machines holding every stream they can (say, a flock of streams whose
// laptop went to sleep) lock the other users out, nor the LAN the desktop.
class GatewayAdmission {
  public:
    enum class Use { Short, Stream };

    GatewayAdmission(std::size_t max_strangers, std::size_t max_users)
        : m_max_strangers(max_strangers), m_max_users(max_users) {}

    // Places an accepted connection from that address among the strangers; when they are all
    // taken the oldest stranger's socket is shut down, which ends its connection. Gives the
    // connection's number.
    std::uint64_t admit(int socket, std::string address);
    // Moves a stranger whose token was checked to a user slot; false when its slot is not there:
    // every slot it may take is taken, its address holds its share (of streams, for a stream), or
    // the stranger gave way to another. A request waits up to `wait` for a slot to come free, as a
    // client that starts with a burst of them (the agent server's full-screen client sends some
    // thirty at once, its event stream among them) is served a share at a time; a stream beyond
    // its address's streams, or those all others may hold, is refused at once: those end only
    // when their clients leave.
    bool promote(std::uint64_t connection, Use use = Use::Short,
                 std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // The user slots, and the streams among them, that one address other than the desktop's may
    // hold; the slots only the desktop's own address may take; the streams all other addresses
    // may hold together.
    std::size_t share() const { return std::max<std::size_t>(1, m_max_users / 8); }
    std::size_t stream_share() const { return std::max<std::size_t>(1, m_max_users / 16); }
    std::size_t kept_for_own() const { return std::max<std::size_t>(1, m_max_users / 8); }
    std::size_t stream_pool() const { return std::max<std::size_t>(1, m_max_users / 2); }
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
    struct User {
        std::string address;
        Use use;
    };
    struct Held {
        std::size_t all = 0;
        std::size_t streams = 0;
    };

    enum class Room { Free, Taken, StreamsTaken };
    Room room_for(std::string const& address, Use use) const;

    mutable std::mutex m_lock;
    std::condition_variable m_freed;
    std::size_t m_max_strangers;
    std::size_t m_max_users;
    std::uint64_t m_next = 0;
    // Oldest first.
    std::list<Stranger> m_strangers;
    std::unordered_map<std::uint64_t, std::list<Stranger>::iterator> m_stranger_places;
    std::unordered_map<std::uint64_t, User> m_users;
    // What each address holds, and what all addresses but the desktop's hold together.
    std::unordered_map<std::string, Held> m_held;
    Held m_others;
};

// Whether the address is the desktop's own: the loopback address the gateway names to it.
bool is_own_address(std::string_view address);

// Whether a request is answered by an event stream that stays open, the path decoded as the
// route checks read it: the agent server's event routes and the gateway's own.
bool is_stream_request(std::string_view method, std::string_view decoded_path);

} // namespace tamsu
