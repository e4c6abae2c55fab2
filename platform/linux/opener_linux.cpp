#include "core/support/percent_encoding.h"
#include "tamsu/platform/opener.h"
#include "tamsu/platform/process.h"

namespace tamsu::platform {

namespace {

// A file address whose every byte but the unreserved ones and "/" is escaped, so that it can
// stand inside a quoted GVariant text without any quote or backslash.
std::string file_uri(std::filesystem::path const& path) {
    return "file://" + percent_encode(path.native(), "-._~/");
}

bool show_items(std::filesystem::path const& path) {
    ProcessOptions options;
    options.program = "gdbus";
    options.arguments = {"call",
                         "--session",
                         "--timeout",
                         "5",
                         "--dest",
                         "org.freedesktop.FileManager1",
                         "--object-path",
                         "/org/freedesktop/FileManager1",
                         "--method",
                         "org.freedesktop.FileManager1.ShowItems",
                         "['" + file_uri(path) + "']",
                         ""};
    // The client has a timeout of its own; this one holds should it not keep to it.
    auto const ran = run_captured(options, std::chrono::seconds(10));
    return ran && ran->status.success();
}

} // namespace

Result<void> open_with_default_handler(std::string const& target) {
    ProcessOptions options;
    options.program = "xdg-open";
    // One argument, never a shell string: the target cannot become a command.
    options.arguments = {target};
    // The handler may run for long (a browser it starts stays in its group) and is the user's:
    // it stays open when we end.
    options.lifetime = ChildLifetime::OutlivesApplication;
    return spawn_detached(options);
}

Result<void> reveal_in_file_manager(std::filesystem::path const& path) {
    if (show_items(path))
        return {};
    return open_with_default_handler(path.parent_path().string());
}

} // namespace tamsu::platform
