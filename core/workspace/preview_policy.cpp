#include "core/workspace/preview_policy.h"

#include <string_view>

namespace tamsu {

namespace {

// The page draws with what its own answer holds; inline scripts and eval run in its sandbox, which
// has no origin of ours, and neither can reach any address.
constexpr std::string_view previewed_sources = "default-src 'none'; "
                                               "script-src 'unsafe-inline' 'unsafe-eval'; "
                                               "style-src 'unsafe-inline'; "
                                               "img-src data: blob:; "
                                               "font-src data:; "
                                               "media-src data: blob:; "
                                               "form-action 'none'; "
                                               "base-uri 'none'";

} // namespace

std::string previewed_file_policy(PreviewScripts scripts) {
    std::string policy(scripts == PreviewScripts::Run ? "sandbox allow-scripts; " : "sandbox; ");
    policy += previewed_sources;
    return policy;
}

} // namespace tamsu
