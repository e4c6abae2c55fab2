#pragma once

#include <string_view>

namespace tamsu {

// The scripts that turn a plain interpreter into a notebook kernel. They are written into the
// kernel folder at every kernel start and need nothing beyond the interpreter's own library.

// Reads {"id", "code"} lines; answers {"id", "ok", "stdout", "result", "error"} lines.
std::string_view python_bridge_script();

// Reads a request number per line and the cell's source from the file named by its first
// argument; answers like the Python bridge.
std::string_view r_bridge_script();

} // namespace tamsu
