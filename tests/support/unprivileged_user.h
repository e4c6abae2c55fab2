#pragma once

#include <filesystem>
#include <functional>

namespace tamsu::testing {

// Runs `body` as a user without privileges. The superuser passes every permission check, so a
// test of one would prove nothing when the suite runs as root (as CI does): there the body runs
// in a child process as nobody, after `folder` (everything the body touches) is handed to that
// user. Failures inside the child are reported by the child and fail the calling test.
void as_unprivileged_user(std::filesystem::path const& folder, std::function<void()> const& body);

} // namespace tamsu::testing
