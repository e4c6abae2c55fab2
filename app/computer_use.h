#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"

namespace tamsu {

// Whether this installation carries the computer-use provider, and what it can do here: the
// provider drives the Windows desktop, so on this platform nothing of it is supported.
Json computer_use_status_of(AppEnv const& env);

inline constexpr char const* computer_use_permissions_text =
    "computer use needs no permission setup on this platform";

} // namespace tamsu
