#pragma once

#include <span>
#include <string>
#include <vector>

namespace tamsu {

enum class Mode { Desktop, BrowserMcp, McpRouter };

// What the command line asks for. Arguments stay the operating system's bytes, unchecked.
struct ModeSelection {
    Mode mode = Mode::Desktop;
    std::string flag;                   // the mode flag as given; empty for the desktop
    std::vector<std::string> arguments; // what follows the flag
};

// Only the first argument after the program path counts, compared byte for byte.
ModeSelection select_mode(std::span<char const* const> argv);

// Drains the arguments left after the flag into a list, in order.
std::vector<std::string> collect_mode_args(std::span<char const* const> remaining);

// The program's main function: runs the chosen mode and returns the process exit code.
int dispatch_mode(int argc, char const* const* argv);

} // namespace tamsu
