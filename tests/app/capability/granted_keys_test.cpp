/*
 * Checks the operation keys reported by granted_operation_keys() against a literal list, so a
 * changed grant fails here until the list is edited too. The list is cut into lines at run time
 * and compared element by element, so order and duplicates count as well as membership.
 */
#include "app/capability/capability.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ranges>
#include <string>
#include <vector>

namespace tamsu {
namespace {

// What config/capability.json grants, as reviewed: exactly what the shell provides. A change to the
// grants must change this list.
constexpr std::string_view golden_keys = R"(
plugin:app|identifier
plugin:app|name
plugin:app|supports_multiple_windows
plugin:app|version
plugin:clipboard-manager|read_text
plugin:clipboard-manager|write_text
plugin:notification|is_permission_granted
plugin:notification|permission_state
plugin:notification|request_permission
plugin:process|restart
plugin:resources|close
plugin:updater|check
plugin:updater|download
plugin:updater|download_and_install
plugin:updater|install
plugin:webview|create_webview_window
plugin:webview|set_webview_zoom
plugin:window|close
plugin:window|is_fullscreen
plugin:window|set_theme
plugin:window|theme
plugin:window|title
)";

std::vector<std::string> golden_key_list() {
    std::vector<std::string> keys;
    for (auto const line : std::views::split(golden_keys, '\n')) {
        // The raw string begins and ends with a newline, so the split yields an empty piece at
        // either end, which must not become a key.
        if (!line.empty())
            keys.emplace_back(line.begin(), line.end());
    }
    return keys;
}

TEST(CapabilityGrants, are_exactly_the_reviewed_operations_in_sorted_order) {
    std::vector<std::string> const granted(granted_operation_keys().begin(), granted_operation_keys().end());
    EXPECT_THAT(granted, ::testing::ElementsAreArray(golden_key_list()));
}

} // namespace
} // namespace tamsu
