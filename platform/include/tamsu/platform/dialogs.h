#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamsu::platform {

// The native file dialogs the commands show. Each call blocks its thread until the user closes
// the dialog and gives the chosen items (paths, or addresses for files that are not local);
// none when the user cancelled. Call them from any thread but the one that runs the windows.
class FilePicker {
  public:
    virtual ~FilePicker() = default;
    virtual std::optional<std::string> pick_folder() = 0;
    virtual std::optional<std::vector<std::string>> pick_files() = 0;
    virtual std::optional<std::string> save_file(std::string const& proposed_name) = 0;
};

// The GTK file choosers, run on the GTK main thread.
std::shared_ptr<FilePicker> gtk_file_picker();

// A message for a start that ends before any window opens, shown until the user closes it; false
// when there is no display to show it on. Call it on the thread that would run the windows.
bool show_start_message(std::string const& title, std::string const& text);

} // namespace tamsu::platform
