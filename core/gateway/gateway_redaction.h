#pragma once

#include "core/support/json.h"

namespace tamsu {

// Takes the secrets out of the agent server's configuration before it leaves the machine: the
// values of every `options`, `environment` and `headers` section (a provider's options, an MCP
// server's environment and headers), and of every member whose name, lower-cased and without
// separators, holds "key", "secret", "token", "password", "auth" or "credential". Each such value
// becomes "__redacted__"; a section keeps its member names.
void redact_secrets(Json& value);

} // namespace tamsu
