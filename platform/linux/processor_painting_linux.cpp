#include "processor_painting.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace tamsu::platform {

namespace {

// Read by WebKit's web process when it starts.
constexpr char processor_painting_variable[] = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
// Read by WebKit when a web view is made.
constexpr char no_compositing_variable[] = "WEBKIT_DISABLE_COMPOSITING_MODE";

} // namespace

bool offers_render_node(std::filesystem::path const& dri_folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(dri_folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

void paint_on_processor_without_gpu(std::filesystem::path const& dri_folder) {
    if (offers_render_node(dri_folder))
        return;
    ::setenv(processor_painting_variable, "1", 0);
    ::setenv(no_compositing_variable, "1", 0);
}

bool pages_paint_on_processor() {
    // WebKit switches compositing off for any value but "0".
    char const* value = std::getenv(no_compositing_variable);
    return value != nullptr && std::string_view(value) != "0";
}

} // namespace tamsu::platform
