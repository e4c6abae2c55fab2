#pragma once

namespace tamsu {

// Builds and runs the desktop application; returns the process exit code.
int run_desktop();

} // namespace tamsu
