#pragma once

#include "tamsu/platform/process.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace tamsu::testing {

// Polls `condition` until it holds or `limit` has passed; returns whether it held.
bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds limit);

// True while some process holds an flock on `file`. Read from /proc/locks, so the lock itself is
// never touched: trying it could steal it from a copy that is starting.
bool flock_is_held(std::filesystem::path const& file);

// The desktop application `executable` in a virtual display, with `environment` (leak checks off: GTK keeps
// its caches for the life of the process). Destroying the result ends the display and the
// application.
platform::ChildProcess start_desktop_in_virtual_display(std::filesystem::path const& executable,
                                                        platform::Environment environment);

} // namespace tamsu::testing
