#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tamsu::platform {

enum class FileEventKind { Create, Modify, Remove, Other, Unwatched };

// One change below a watched folder. Changes the system could not keep up with arrive as one
// event of kind Other without paths: something changed. A folder below that could not be watched
// (the system's limit of watches, say) arrives once as Unwatched with its path and the reason:
// nothing inside it is reported.
struct FileEvent {
    FileEventKind kind;
    std::vector<std::filesystem::path> paths;
    std::string reason = {};
};

// Events, or the watcher's errors, as they happen; called on the watcher's own thread.
using FileEventHandler = std::function<void(Result<FileEvent> const&)>;

// Watches folders with everything below them, folders created later included. Reads alone are
// not reported. Destroying it stops the thread after the handler call in progress.
class FileWatcher {
  public:
    // `most_folders` caps the folders watched below the system's own limit, so that tests can
    // reach the limit.
    static Result<std::unique_ptr<FileWatcher>>
    create(FileEventHandler handler, std::size_t most_folders = std::numeric_limits<std::size_t>::max());
    virtual ~FileWatcher() = default;

    // Watches the folder and every folder below it; fails when the folder cannot be watched.
    virtual Result<void> watch_recursive(std::filesystem::path const& folder) = 0;
};

} // namespace tamsu::platform
