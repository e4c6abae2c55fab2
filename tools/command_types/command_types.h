#pragma once

#include "app/commands/command_spec.h"

#include <span>
#include <string>

namespace tamsu {

// The TypeScript module that gives the front end's bridge the payload of every command: one
// member per command, named as the command, holding an object type with its payload keys in
// order. Values the dispatcher supplies itself are left out. An optional argument is a
// required key that may be null, so a misspelt key fails the front end's type check too.
std::string render_command_types(std::span<CommandSpec const> commands);

} // namespace tamsu
