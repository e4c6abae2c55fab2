#include "app/capability/capability.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ranges>
#include <string>
#include <vector>

namespace tamsu {
namespace {

// What config/capability.json grants, as reviewed; a change to the grants must change this list.
constexpr std::string_view golden_keys = R"(
plugin:app|bundle_type
plugin:app|identifier
plugin:app|name
plugin:app|register_listener
plugin:app|remove_listener
plugin:app|shell_version
plugin:app|supports_multiple_windows
plugin:app|version
plugin:clipboard-manager|read_text
plugin:clipboard-manager|write_text
plugin:event|emit
plugin:event|emit_to
plugin:event|listen
plugin:event|unlisten
plugin:image|from_bytes
plugin:image|from_path
plugin:image|new
plugin:image|rgba
plugin:image|size
plugin:menu|append
plugin:menu|create_default
plugin:menu|get
plugin:menu|insert
plugin:menu|is_checked
plugin:menu|is_enabled
plugin:menu|items
plugin:menu|new
plugin:menu|popup
plugin:menu|prepend
plugin:menu|remove
plugin:menu|remove_at
plugin:menu|set_accelerator
plugin:menu|set_as_app_menu
plugin:menu|set_as_help_menu_for_nsapp
plugin:menu|set_as_window_menu
plugin:menu|set_as_windows_menu_for_nsapp
plugin:menu|set_checked
plugin:menu|set_enabled
plugin:menu|set_icon
plugin:menu|set_text
plugin:menu|text
plugin:notification|batch
plugin:notification|cancel
plugin:notification|check_permissions
plugin:notification|create_channel
plugin:notification|delete_channel
plugin:notification|get_active
plugin:notification|get_pending
plugin:notification|is_permission_granted
plugin:notification|list_channels
plugin:notification|notify
plugin:notification|permission_state
plugin:notification|register_action_types
plugin:notification|register_listener
plugin:notification|remove_active
plugin:notification|request_permission
plugin:notification|show
plugin:path|basename
plugin:path|dirname
plugin:path|extname
plugin:path|is_absolute
plugin:path|join
plugin:path|normalize
plugin:path|resolve
plugin:path|resolve_directory
plugin:process|restart
plugin:resources|close
plugin:tray|get_by_id
plugin:tray|new
plugin:tray|remove_by_id
plugin:tray|set_icon
plugin:tray|set_icon_as_template
plugin:tray|set_icon_with_as_template
plugin:tray|set_menu
plugin:tray|set_show_menu_on_left_click
plugin:tray|set_temp_dir_path
plugin:tray|set_title
plugin:tray|set_tooltip
plugin:tray|set_visible
plugin:updater|check
plugin:updater|download
plugin:updater|download_and_install
plugin:updater|install
plugin:webview|create_webview_window
plugin:webview|get_all_webviews
plugin:webview|internal_toggle_devtools
plugin:webview|set_webview_zoom
plugin:webview|webview_position
plugin:webview|webview_size
plugin:window|activity_name
plugin:window|available_monitors
plugin:window|close
plugin:window|current_monitor
plugin:window|cursor_position
plugin:window|get_all_windows
plugin:window|inner_position
plugin:window|inner_size
plugin:window|internal_toggle_maximize
plugin:window|is_always_on_top
plugin:window|is_closable
plugin:window|is_decorated
plugin:window|is_enabled
plugin:window|is_focused
plugin:window|is_fullscreen
plugin:window|is_maximizable
plugin:window|is_maximized
plugin:window|is_minimizable
plugin:window|is_minimized
plugin:window|is_resizable
plugin:window|is_visible
plugin:window|monitor_from_point
plugin:window|outer_position
plugin:window|outer_size
plugin:window|primary_monitor
plugin:window|scale_factor
plugin:window|scene_identifier
plugin:window|set_theme
plugin:window|start_dragging
plugin:window|theme
plugin:window|title
)";

std::vector<std::string> golden_key_list() {
    std::vector<std::string> keys;
    for (auto const line : std::views::split(golden_keys, '\n')) {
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
