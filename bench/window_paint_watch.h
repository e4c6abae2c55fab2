#pragma once

// Watches the X display from outside the program under test for the first paint of its window:
// the first moment a top-level window shows more than two colours. A window that only its
// background or a blank view fills has one or two; anti-aliased text alone brings more. The
// same test on every program, so that none gets a signal of its own. It also tells when the
// window settled: the last moment its picture changed before it stayed the same for a while.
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
#include <vector>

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
          m_damages(std::move(other.m_damages)), m_pictures(std::move(other.m_pictures)) {}
    WindowPaintWatch& operator=(WindowPaintWatch&&) = delete;
    ~WindowPaintWatch() {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }

    struct PaintTimes {
        clock::time_point first_paint;
        // When the picture last changed, once it had then stayed the same for the quiet time.
        clock::time_point settled;
    };

    // The times of a window mapped from now on; none when `gone` says the program ended first,
    // or `limit` passed. A window's picture changes only where the server reports damage, so a
    // picture is taken at each damage and compared with the one before: the quiet time counts
    // from the last one that differed, and only from the first paint on.
    std::optional<PaintTimes> wait_until_settled(std::chrono::milliseconds limit,
                                                 std::chrono::milliseconds quiet,
                                                 std::function<bool()> const& gone) {
        forget_windows();
        auto const deadline = clock::now() + limit;
        std::optional<clock::time_point> first_paint;
        clock::time_point last_change;
        while (clock::now() < deadline) {
            std::map<Window, clock::time_point> damaged;
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                auto const seen = clock::now();
                if (event.type == MapNotify && !event.xmap.override_redirect) {
                    Damage const damage = XDamageCreate(m_display, event.xmap.window, XDamageReportNonEmpty);
                    m_damages.emplace(event.xmap.window, damage);
                    damaged.try_emplace(event.xmap.window, seen);
                } else if (event.type == m_damage_event + XDamageNotify) {
                    auto const& notify = reinterpret_cast<XDamageNotifyEvent const&>(event);
                    XDamageSubtract(m_display, notify.damage, None, None);
                    if (m_damages.contains(notify.drawable))
                        damaged.try_emplace(notify.drawable, seen);
                }
            }
            for (auto const& [window, seen] : damaged) {
                std::optional<Picture> picture = picture_of(window);
                if (!picture)
                    continue;
                auto& before = m_pictures[window];
                if (picture->pixels == before.pixels && picture->width == before.width)
                    continue;
                if (!first_paint && picture->colours_over_two)
                    first_paint = seen;
                last_change = seen;
                before = std::move(*picture);
            }
            if (first_paint && clock::now() - last_change >= quiet && XPending(m_display) == 0)
                return PaintTimes{*first_paint, last_change};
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
        m_pictures.clear();
        XSync(m_display, False);
    }

    struct Picture {
        int width = 0;
        std::vector<std::uint32_t> pixels;
        bool colours_over_two = false;
    };

    std::optional<Picture> picture_of(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return std::nullopt;
        Picture picture;
        if (image->bits_per_pixel == 32) {
            std::uint32_t const mask = 0xffffff;
            picture.width = image->width;
            picture.pixels.reserve(std::size_t(image->width) * std::size_t(image->height));
            std::optional<std::uint32_t> first;
            std::optional<std::uint32_t> second;
            for (int y = 0; y < image->height; ++y) {
                auto const* row = reinterpret_cast<std::uint32_t const*>(
                    image->data + std::ptrdiff_t(y) * image->bytes_per_line);
                for (int x = 0; x < image->width; ++x) {
                    std::uint32_t const pixel = row[x] & mask;
                    picture.pixels.push_back(pixel);
                    if (picture.colours_over_two || pixel == first || pixel == second)
                        continue;
                    if (!first)
                        first = pixel;
                    else if (!second)
                        second = pixel;
                    else
                        picture.colours_over_two = true;
                }
            }
        }
        XDestroyImage(image);
        return picture;
    }

    Display* m_display = nullptr;
    int m_damage_event = 0;
    std::map<Window, Damage> m_damages;
    std::map<Window, Picture> m_pictures;
};

} // namespace tamsu::bench
