#pragma once

#include "core/support/result.h"

#include <span>
#include <string_view>

namespace tamsu {

// Where the page that sends a call was loaded from: our embedded front end, or anywhere else.
enum class PageOrigin { Local, Remote };

// Decides whether the shell runs a call from a page. A command "plugin:<area>|<operation>" names
// one of the shell's own operations and needs the capability's grant for the calling window;
// any other command is one of the application's and needs only a local page.
Result<void> admit_call(std::string_view command, std::string_view window_label, PageOrigin origin);

// Whether a window label matches a capability's window pattern, in which "*" stands for any run
// of characters (the empty run too) and every other character for itself.
bool label_matches(std::string_view pattern, std::string_view label);

// The operation keys the capability grants, sorted byte-wise; resolved from config/ at build time.
std::span<std::string_view const> granted_operation_keys();

} // namespace tamsu
