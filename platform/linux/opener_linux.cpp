#include "tamsu/platform/opener.h"
#include "tamsu/platform/process.h"

#include <thread>

namespace tamsu::platform {

Result<void> open_with_default_handler(std::string const& target) {
    ProcessOptions options;
    options.program = "xdg-open";
    // One argument, never a shell string: the target cannot become a command.
    options.arguments = {target};
    ChildProcess child = TRY(spawn_process(options));
    // The handler may run for long (a browser it starts stays in its group); reap it apart.
    std::thread([child = std::move(child)]() mutable { (void)child.wait(); }).detach();
    return {};
}

} // namespace tamsu::platform
