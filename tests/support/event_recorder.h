#pragma once

#include "core/support/json.h"
#include "tamsu/platform/webview_shell.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tamsu::testing {

struct RecordedEvent {
    std::string name;
    Json payload;
};

// A shell without windows that keeps every event sent to the page, for tests to wait on.
class EventRecorder : public platform::WebviewShell {
  public:
    std::string origin() const override { return "tamsu://localhost"; }
    Result<void> open_window(platform::WindowSpec const&) override { return {}; }
    Result<void> close_window(std::string const&) override { return {}; }
    Result<std::string> window_title(std::string const&) const override { return std::string(); }
    Result<bool> is_fullscreen(std::string const&) const override { return false; }
    Result<void> set_window_theme(std::string const&, std::optional<platform::WindowTheme>) override {
        return {};
    }
    Result<platform::WindowTheme> window_theme(std::string const&) const override {
        return platform::WindowTheme::Light;
    }
    Result<void> set_zoom(std::string const&, double) override { return {}; }
    Result<double> zoom(std::string const&) const override { return 1.0; }
    void write_clipboard_text(std::string const&) override {}
    void read_clipboard_text(std::function<void(std::optional<std::string>)> done) override {
        done(std::nullopt);
    }
    int run(std::function<void(platform::RunEvent)>) override { return 0; }
    // The task runs at once on the caller's thread, so a task that emits a held event blocks
    // whoever posted it.
    void post(std::function<void()> task) override { task(); }
    void emit(std::string const& event, Json const& payload) override {
        std::unique_lock lock(m_lock);
        // Recording comes before the wait, so a test sees a held event through `wait_until` while
        // its sender is still stuck here. The wait gives up the mutex, which lets other threads
        // record meanwhile.
        m_events.push_back({event, payload});
        m_changed.notify_all();
        // A held event keeps its sender here until the test lets it go.
        m_changed.wait(lock, [&] { return event != m_held; });
    }

    // Senders of `event` wait inside `emit` until `release`.
    void hold(std::string event) {
        // One name is held at a time, and a later call replaces it.
        std::lock_guard const guard(m_lock);
        m_held = std::move(event);
    }
    void release() {
        std::lock_guard const guard(m_lock);
        m_held.clear();
        m_changed.notify_all();
    }
    void show_and_focus(std::string const&) override {}
    void request_exit(int) override {}

    std::vector<RecordedEvent> events() const {
        // The copy is made under the lock, so the caller can walk it while other threads go on
        // emitting.
        std::lock_guard const guard(m_lock);
        return m_events;
    }

    // Waits until `done` holds for the events so far; false after `limit`.
    bool wait_until(std::function<bool(std::vector<RecordedEvent> const&)> const& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(60)) const {
        std::unique_lock lock(m_lock);
        // `done` runs with `m_lock` held, so it must look only at the list it is given: calling
        // `events` or `emit` from it would deadlock.
        return m_changed.wait_for(lock, limit, [&] { return done(m_events); });
    }

  private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<RecordedEvent> m_events;
    std::string m_held;
};

} // namespace tamsu::testing
