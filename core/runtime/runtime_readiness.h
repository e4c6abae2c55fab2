#pragma once

#include "core/environment/app_env.h"

#include <cstdint>
#include <string>

namespace tamsu {

// Returns once the server launched as `generation` at `url` answers a request, once it is gone or
// replaced, or after a bound. The server takes connections before it can answer them, and a
// request sent then may wait far longer than the start itself: callers that are told the address
// only now find a server that answers.
void wait_until_runtime_answers(AppEnv& env, std::string const& url, std::uint64_t generation);

} // namespace tamsu
