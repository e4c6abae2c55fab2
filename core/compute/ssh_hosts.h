#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Whether a text may name a remote machine: an optional user name and "@", then a host name,
// address or alias, of ASCII letters, digits and "+-._" only. A host part that begins with "-"
// is refused, so that ssh can never read it as an option.
bool is_valid_ssh_host(std::string_view host);

// The host names that an ssh client configuration defines, in the order of their first
// appearance: patterns, invalid names and the blocks that lead to a public git host or sign in
// as the user git are left out. Include lines are not followed.
std::vector<std::string> ssh_config_hosts(std::string_view config_text);

// `ssh_config_hosts` of the user's ~/.ssh/config; a file that is missing, unreadable, a link or
// not UTF-8 gives no hosts.
Result<std::vector<std::string>> list_ssh_config_hosts(std::filesystem::path const& home);

} // namespace tamsu
