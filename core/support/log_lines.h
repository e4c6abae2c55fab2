#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Appends complete lines to a JSON Lines log in one write, creating it when missing. A log whose
// last line was torn by an interrupted append is ended first, so the new lines are not glued to
// it and lost with it. The log is never opened through a link.
enum class AppendStage { Open, Write };
struct AppendFailure {
    AppendStage stage;
    std::string reason; // the operating system's text
};
std::optional<AppendFailure> append_log_lines(std::filesystem::path const& log, std::string_view lines);

// The lines of a log's bytes: split at each line feed, one carriage return before it dropped; a
// final line feed starts no further line, and a last line without one is still a line.
std::vector<std::string_view> log_lines(std::string_view bytes);

} // namespace tamsu
