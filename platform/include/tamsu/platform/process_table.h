#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tamsu::platform {

// The command line of another running process of this user, its program first; none when no
// such process exists or it cannot be read.
std::optional<std::vector<std::string>> process_command_line(pid_t pid);

// Ends a process for good (SIGKILL): its whole process group when it leads one, else the process
// alone. A process that is gone is no error.
void kill_process_and_group(pid_t pid);

// Whether a process that this user may look into holds the file open; a process whose open files
// cannot be read counts as not holding it.
bool file_held_open(std::filesystem::path const& file);

} // namespace tamsu::platform
