#pragma once

#include <functional>
#include <string_view>

namespace tamsu {

// Where the snapshots' own notices go besides standard error: the application's debug log.

// Sets the writer of the debug log; until then notices go to standard error only.
void set_snapshot_debug_log(std::function<void(std::string_view)> log);

// Writes one notice, as "[snapshots] " and the text, to the debug log when one is set.
void write_snapshot_debug_log(std::string_view text);

} // namespace tamsu
