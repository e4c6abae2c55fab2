#pragma once

#include <cstddef>

namespace tamsu {

// The cores the system lets this process run on, which a machine's count overstates when the
// process is held to a few of them; at least one.
std::size_t usable_cores();

} // namespace tamsu
