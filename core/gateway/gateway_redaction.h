#pragma once

#include "core/support/json.h"

namespace tamsu {

// Takes the secrets out of the agent server's configuration before it leaves the machine: the
// values of every `options`, `environment` and `headers` section (a provider's options, an MCP
// server's environment and headers), and of every member whose name, lower-cased and without
// separators, holds "key", "secret", "token", "password", "auth" or "credential". Each such value
// becomes "__redacted__"; a section keeps its member names. Texts are read for what they mean:
// the user information of an address and its query parameters with such names, a command's
// "--token X" and "KEY=value" words (in one text, or as the elements of a list) and the value of
// an "Authorization: ..." header line lose their secrets.
void redact_secrets(Json& value);

} // namespace tamsu
