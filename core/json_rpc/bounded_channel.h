#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace tamsu {

// A first-in first-out queue between threads with a fixed room: a sender waits while it is full,
// so a producer that outpaces its consumer is held back instead of buffered without bound. The
// receiver learns when every sender has gone; a sender learns when the receiver has gone.
template <typename T> class BoundedChannel {
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<T> queue;
        std::size_t capacity = 0;
        std::size_t senders = 0;
        bool receiver_gone = false;
    };

  public:
    class Sender {
      public:
        Sender(Sender const& other) : m_shared(other.m_shared) { attach(); }
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender const&) = delete;
        Sender& operator=(Sender&&) = delete;
        ~Sender() {
            if (!m_shared)
                return;
            std::lock_guard lock(m_shared->mutex);
            --m_shared->senders;
            m_shared->changed.notify_all();
        }

        // False, with `value` dropped, when the receiver has gone.
        bool send(T value) {
            std::unique_lock lock(m_shared->mutex);
            m_shared->changed.wait(
                lock, [&] { return m_shared->receiver_gone || m_shared->queue.size() < m_shared->capacity; });
            if (m_shared->receiver_gone)
                return false;
            m_shared->queue.push_back(std::move(value));
            m_shared->changed.notify_all();
            return true;
        }

      private:
        friend class BoundedChannel;
        explicit Sender(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) { attach(); }
        void attach() {
            std::lock_guard lock(m_shared->mutex);
            ++m_shared->senders;
        }
        std::shared_ptr<Shared> m_shared;
    };

    struct TimedOut {};
    struct Disconnected {};
    using Received = std::variant<T, TimedOut, Disconnected>;

    class Receiver {
      public:
        Receiver(Receiver const&) = delete;
        Receiver& operator=(Receiver const&) = delete;
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&&) noexcept = default;
        ~Receiver() {
            if (!m_shared)
                return;
            std::lock_guard lock(m_shared->mutex);
            m_shared->receiver_gone = true;
            m_shared->queue.clear();
            m_shared->changed.notify_all();
        }

        // The next value; Disconnected once the queue is empty and no sender is left.
        Received receive() { return receive_until(std::nullopt); }

        Received receive_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
            std::unique_lock lock(m_shared->mutex);
            auto const ready = [&] { return !m_shared->queue.empty() || m_shared->senders == 0; };
            if (deadline) {
                if (!m_shared->changed.wait_until(lock, *deadline, ready))
                    return TimedOut{};
            } else {
                m_shared->changed.wait(lock, ready);
            }
            if (m_shared->queue.empty())
                return Disconnected{};
            T value = std::move(m_shared->queue.front());
            m_shared->queue.pop_front();
            m_shared->changed.notify_all();
            return value;
        }

      private:
        friend class BoundedChannel;
        explicit Receiver(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        std::shared_ptr<Shared> m_shared;
    };

    // One receiver and a first sender; copy the sender for more.
    static std::pair<Sender, Receiver> make(std::size_t capacity) {
        auto shared = std::make_shared<Shared>();
        shared->capacity = capacity;
        return {Sender(shared), Receiver(shared)};
    }
};

} // namespace tamsu
