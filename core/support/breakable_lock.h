#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>

namespace tamsu {

// A value behind a mutex that is marked broken for good when a holder leaves by an exception, so
// that later holders know the value may be half changed.
template <typename T> class BreakableLock {
  public:
    class Guard {
      public:
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (m_lock.owns_lock() && std::uncaught_exceptions() > m_exceptions_at_entry)
                m_owner->m_broken = true;
        }

        T& operator*() const { return m_owner->m_value; }
        T* operator->() const { return &m_owner->m_value; }

      private:
        friend class BreakableLock;
        explicit Guard(BreakableLock& owner)
            : m_owner(&owner), m_lock(owner.m_mutex), m_exceptions_at_entry(std::uncaught_exceptions()) {}

        BreakableLock* m_owner;
        std::unique_lock<std::mutex> m_lock;
        int m_exceptions_at_entry;
    };

    // The held value, or none when an earlier holder broke the lock.
    std::optional<Guard> lock() {
        Guard guard(*this);
        if (m_broken)
            return std::nullopt;
        return std::optional<Guard>(std::move(guard));
    }

    // For callers to whom a broken lock is an internal fault they cannot recover from.
    Guard lock_or_abort() {
        Guard guard(*this);
        if (m_broken) {
            std::fputs("poisoned lock: another task failed inside\n", stderr);
            std::abort();
        }
        return guard;
    }

  private:
    std::mutex m_mutex;
    T m_value{};
    bool m_broken = false;
};

} // namespace tamsu
