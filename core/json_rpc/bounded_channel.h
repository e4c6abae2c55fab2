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

// A first-in first-out queue between threads with a fixed room, counted in values and, when asked,
// in the bytes the sender says each value stands for: a sender waits while it is full, so a
// producer that outpaces its consumer is held back instead of buffered without bound. A value
// larger than the byte room passes alone. The receiver learns when every sender has gone; a sender
// learns when the receiver has gone.
template <typename T> class BoundedChannel {
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::pair<T, std::size_t>> queue;
        std::size_t capacity = 0;
        std::optional<std::size_t> byte_capacity;
        std::size_t bytes_held = 0;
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
        bool send(T value, std::size_t bytes = 0) {
            std::unique_lock lock(m_shared->mutex);
            m_shared->changed.wait(lock, [&] {
                Shared const& shared = *m_shared;
                bool const bytes_fit = !shared.byte_capacity || shared.bytes_held == 0 ||
                                       shared.bytes_held + bytes <= *shared.byte_capacity;
                return shared.receiver_gone || (shared.queue.size() < shared.capacity && bytes_fit);
            });
            if (m_shared->receiver_gone)
                return false;
            m_shared->bytes_held += bytes;
            m_shared->queue.emplace_back(std::move(value), bytes);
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
            m_shared->bytes_held = 0;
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
            auto [value, bytes] = std::move(m_shared->queue.front());
            m_shared->queue.pop_front();
            m_shared->bytes_held -= bytes;
            m_shared->changed.notify_all();
            return value;
        }

      private:
        friend class BoundedChannel;
        explicit Receiver(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        std::shared_ptr<Shared> m_shared;
    };

    // One receiver and a first sender; copy the sender for more.
    static std::pair<Sender, Receiver> make(std::size_t capacity,
                                            std::optional<std::size_t> byte_capacity = std::nullopt) {
        auto shared = std::make_shared<Shared>();
        shared->capacity = capacity;
        shared->byte_capacity = byte_capacity;
        return {Sender(shared), Receiver(shared)};
    }
};

} // namespace tamsu
