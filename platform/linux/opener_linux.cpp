#include "tamsu/platform/opener.h"
#include "tamsu/platform/process.h"

namespace tamsu::platform {

Result<void> open_with_default_handler(std::string const& target) {
    ProcessOptions options;
    options.program = "xdg-open";
    // One argument, never a shell string: the target cannot become a command.
    options.arguments = {target};
    // The handler may run for long (a browser it starts stays in its group).
    return spawn_detached(options);
}

} // namespace tamsu::platform
