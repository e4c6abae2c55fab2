#pragma once

#include <functional>

namespace tamsu::platform {

// Runs `task` on the main loop's thread: at once when called there, else as soon as it is idle.
void invoke_on_main(std::function<void()> task);

// Runs `task` on the main loop once the current callback has returned: for what must not happen
// inside a handler of the view that it destroys.
void invoke_later_on_main(std::function<void()> task);

} // namespace tamsu::platform
