#pragma once

// Watches the X display from outside the program under test for the first paint of its window:
// the first moment a top-level window shows more than two colours. A window that only its
// background or a blank view fills has one or two; anti-aliased text alone brings more. The
// same test on every program, so that none gets a signal of its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <utility>

namespace tamsu::bench {

class WindowPaintWatch {
  public:
    using clock = std::chrono::steady_clock;

    // On the display of $DISPLAY; none when it cannot be opened or lacks the damage extension.
    static std::optional<WindowPaintWatch> open() {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return std::nullopt;
        int event_base = 0;
        int error_base = 0;
        if (!XDamageQueryExtension(display, &event_base, &error_base)) {
            XCloseDisplay(display);
            return std::nullopt;
        }
        // A window may go between an event and our look at it: that is no reason to end.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
        return WindowPaintWatch(display, event_base);
    }

    WindowPaintWatch(WindowPaintWatch&& other) noexcept
        : m_display(std::exchange(other.m_display, nullptr)), m_damage_event(other.m_damage_event),
          m_damages(std::move(other.m_damages)) {}
    WindowPaintWatch& operator=(WindowPaintWatch&&) = delete;
    ~WindowPaintWatch() {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }

    // The time at which a window mapped from now on first showed more than two colours; none when
    // `gone` says the program ended first, or `limit` passed.
    std::optional<clock::time_point> wait_for_first_paint(std::chrono::milliseconds limit,
                                                          std::function<bool()> const& gone) {
        forget_windows();
        auto const deadline = clock::now() + limit;
        while (clock::now() < deadline) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                auto const seen = clock::now();
                std::optional<Window> changed;
                if (event.type == MapNotify && !event.xmap.override_redirect) {
                    Damage const damage = XDamageCreate(m_display, event.xmap.window, XDamageReportNonEmpty);
                    m_damages.emplace(event.xmap.window, damage);
                    changed = event.xmap.window;
                } else if (event.type == m_damage_event + XDamageNotify) {
                    auto const& notify = reinterpret_cast<XDamageNotifyEvent const&>(event);
                    XDamageSubtract(m_display, notify.damage, None, None);
                    if (m_damages.contains(notify.drawable))
                        changed = notify.drawable;
                }
                if (changed && shows_more_than_two_colours(*changed))
                    return seen;
            }
            if (gone())
                return std::nullopt;
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            (void)::poll(&connection, 1, 20);
        }
        return std::nullopt;
    }

  private:
    WindowPaintWatch(Display* display, int damage_event) : m_display(display), m_damage_event(damage_event) {}

    void forget_windows() {
        for (auto const& [window, damage] : m_damages)
            XDamageDestroy(m_display, damage);
        m_damages.clear();
        XSync(m_display, False);
    }

    bool shows_more_than_two_colours(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            return false;
        XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        bool more = false;
        if (image->bits_per_pixel == 32) {
            std::uint32_t const mask = 0xffffff;
            auto const row = [&](int y) {
                return reinterpret_cast<std::uint32_t const*>(image->data +
                                                              std::ptrdiff_t(y) * image->bytes_per_line);
            };
            std::uint32_t const first = row(0)[0] & mask;
            std::optional<std::uint32_t> second;
            for (int y = 0; y < image->height && !more; ++y) {
                std::uint32_t const* pixels = row(y);
                for (int x = 0; x < image->width; ++x) {
                    std::uint32_t const pixel = pixels[x] & mask;
                    if (pixel == first || pixel == second)
                        continue;
                    if (second) {
                        more = true;
                        break;
                    }
                    second = pixel;
                }
            }
        }
        XDestroyImage(image);
        return more;
    }

    Display* m_display = nullptr;
    int m_damage_event = 0;
    std::map<Window, Damage> m_damages;
};

} // namespace tamsu::bench
