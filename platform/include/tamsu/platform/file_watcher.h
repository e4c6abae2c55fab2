#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace tamsu::platform {

enum class FileEventKind { Create, Modify, Remove, Other };

// One change below a watched folder. Changes the system could not keep up with arrive as one
// event of kind Other without paths: something changed.
struct FileEvent {
    FileEventKind kind;
    std::vector<std::filesystem::path> paths;
};

// Events, or the watcher's errors, as they happen; called on the watcher's own thread.
using FileEventHandler = std::function<void(Result<FileEvent> const&)>;

// Watches folders with everything below them, folders created later included. Reads alone are
// not reported. Destroying it stops the thread after the handler call in progress.
class FileWatcher {
  public:
    static Result<std::unique_ptr<FileWatcher>> create(FileEventHandler handler);
    virtual ~FileWatcher() = default;

    // Watches the folder and every folder below it; fails when the folder cannot be watched.
    virtual Result<void> watch_recursive(std::filesystem::path const& folder) = 0;
};

} // namespace tamsu::platform
