#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu::platform {

// Whether `path` can run as a program: a regular file with execute permission, links followed.
bool is_executable_file(std::filesystem::path const& path);

// A command looked up on this process's PATH: the first entry holding a regular file of that
// name with execute permission.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

// The same over a given PATH value (entries separated by ":"; an empty entry is skipped).
std::optional<std::filesystem::path> find_on_path_in(std::string_view name, std::string_view path_value);

// The program that a child given `child_path_value` as its PATH starts for a bare name: the first
// match on that PATH, else a program beside our executable, else the first match on our own PATH.
// A name with a folder part is returned unchanged.
std::optional<std::filesystem::path> find_program_for_child(std::string_view name,
                                                            std::string_view child_path_value);

// A program shipped beside our executable (the sidecars), by its bare name; none when missing.
std::optional<std::filesystem::path> find_sibling_exe(std::string_view name);

// The PATH value for child programs: the bin folders of the user's conda installations that
// exist and are not on PATH yet, then this process's PATH.
std::string augmented_path_var();

// The same for a given PATH value and home folder.
std::string augment_path(std::string_view path_value, std::optional<std::filesystem::path> const& home);

} // namespace tamsu::platform
