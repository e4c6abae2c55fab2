#include "app/capability/capability.h"

#include "app/capability/grant_table.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tamsu {

namespace {

constexpr std::string_view shell_operation_prefix = "plugin:";

bool window_has_capability(std::string_view label) {
    return std::ranges::any_of(capability_window_patterns(),
                               [&](std::string_view pattern) { return label_matches(pattern, label); });
}

} // namespace

Result<void> admit_call(std::string_view command, std::string_view window_label, PageOrigin origin) {
    if (!command.starts_with(shell_operation_prefix)) {
        // Pages see this exact text, so its wording is part of the bridge's contract.
        if (origin == PageOrigin::Remote)
            return Error("Command " + std::string(command) + " not allowed by ACL");
        return {};
    }
    if (origin == PageOrigin::Remote)
        return Error(std::string(command) + " not allowed from a remote page");
    if (!std::ranges::binary_search(granted_operation_keys(), command) ||
        !window_has_capability(window_label))
        return Error(std::string(command) + " not allowed on window \"" + std::string(window_label) + "\"");
    return {};
}

bool label_matches(std::string_view pattern, std::string_view label) {
    std::size_t pattern_index = 0;
    std::size_t label_index = 0;
    // The last "*" seen and where in the label its run ends so far. Only the last "*" ever needs a
    // longer run: the text between two stars may as well match at the earliest place it can.
    std::optional<std::size_t> star_index;
    std::size_t star_run_end = 0;
    while (label_index < label.size()) {
        if (pattern_index < pattern.size() && pattern[pattern_index] == '*') {
            star_index = pattern_index++;
            star_run_end = label_index;
        } else if (pattern_index < pattern.size() && pattern[pattern_index] == label[label_index]) {
            ++pattern_index;
            ++label_index;
        } else if (star_index) {
            pattern_index = *star_index + 1;
            label_index = ++star_run_end;
        } else {
            return false;
        }
    }
    while (pattern_index < pattern.size() && pattern[pattern_index] == '*')
        ++pattern_index;
    return pattern_index == pattern.size();
}

} // namespace tamsu
