/*
 * Turns each URI into a path with GLib and keeps those that pass the host and UTF-8 checks, in the
 * order given.
 */
#include "dropped_paths.h"

#include <glib.h>

namespace tamsu::platform {

std::vector<std::string> dropped_paths(std::vector<std::string> const& uris) {
    std::vector<std::string> paths;
    for (auto const& uri : uris) {
        char* host = nullptr;
        char* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
        bool const local = host == nullptr || std::string_view(host) == "localhost";
        if (path != nullptr && local && g_utf8_validate(path, -1, nullptr))
            paths.emplace_back(path);
        g_free(path);
        g_free(host);
    }
    return paths;
}

} // namespace tamsu::platform
