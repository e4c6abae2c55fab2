#pragma once

#include "core/support/json.h"

#include <string>
#include <string_view>

namespace tamsu::platform {

// The scripts that give a page of our own origin its `window.__TAMSU__`. The channel to the
// shell exists only in a script world of its own, which no page script and no frame can enter;
// the page's own world reaches it through DOM events on its top document, which frames of other
// origins cannot touch.

inline constexpr char own_origin[] = "tamsu://localhost";
// The user scripts' allow-list: pages of our own origin.
inline constexpr char own_origin_pattern[] = "tamsu://localhost/*";
inline constexpr char bridge_world[] = "tamsu-bridge";
inline constexpr char channel_name[] = "tamsu";

// True for an address inside our own origin.
bool has_own_origin(std::string_view uri);

// True for an address that the system browser should open.
bool is_web_address(std::string_view uri);

// The page's side: `window.__TAMSU__` with `invoke`, `listen` and `paintsOnProcessor`, for the
// page's own world.
std::string page_script(bool paints_on_processor);

// The channel's side, for `bridge_world`: sends the page's calls with this page load's token and
// hands their answers and the shell's events back to the page.
std::string channel_script(std::string const& token);

// A script for `bridge_world` that hands one event to the page.
std::string event_script(std::string const& event, Json const& payload);

} // namespace tamsu::platform
