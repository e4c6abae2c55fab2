#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// "approve" when "permission" holds a "bash" object, "full" for any other "permission", nothing
// without one or for an unreadable text.
std::optional<std::string> read_bash_approval(std::string_view text);

// Rebuilds "permission" for the mode "approve" or "full"; refuses another mode or an unreadable
// text.
Result<std::string> write_bash_permissions(std::string_view text, std::string_view mode);

// The launch's top-ups: each adds what is missing and answers the new text, or nothing.
std::optional<std::string> allow_temp_directories(std::string_view text);
std::optional<std::string> ask_browser_tools(std::string_view text);
std::optional<std::string> ask_computer_tool(std::string_view text);
std::optional<std::string> ask_paper_search_call(std::string_view text);
std::optional<std::string> ask_dangerous_bash(std::string_view text);

// The rule of "external_directory" for the system's temporary folder.
Json temp_directory_rules();
// The same for a given folder text, which is what the rule above uses.
Json temp_directory_rules_for(std::string_view folder);

// Appends the folder's variants (slash form, without a final "/", and its /private form for
// /var/... and /tmp) that the list does not hold yet.
void push_temp_dir_variants(std::vector<std::string>& variants, std::string_view folder);

// The three shell patterns of a command prefix: at the start, after other text, through a path.
std::vector<std::string> dangerous_command_patterns(std::string_view prefix);

// All 132 patterns, prefix by prefix.
std::vector<std::string> all_dangerous_command_patterns();

} // namespace tamsu
