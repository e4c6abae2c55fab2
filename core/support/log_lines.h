#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Appends complete lines to the JSON Lines log `name` of the open folder `folder`, in one write,
// creating it when missing. A log whose last line was torn by an interrupted append is ended
// first, so the new lines are not glued to it and lost with it. Only a regular file is written:
// a link, a pipe or a device in its place is refused without waiting on it, with an error that
// names `shown` (the log's path). An append that
// fails part-way is cut back off, so the log never keeps a torn record of ours.
enum class AppendStage { Open, Write };
struct AppendFailure {
    AppendStage stage;
    std::string reason; // the operating system's text, or the refusal naming the log
};
std::optional<AppendFailure> append_log_lines(int folder, std::string const& name,
                                              std::filesystem::path const& shown, std::string_view lines);

// The lines of a log's bytes: split at each line feed, one carriage return before it dropped; a
// final line feed starts no further line, and a last line without one is still a line.
std::vector<std::string_view> log_lines(std::string_view bytes);

} // namespace tamsu
