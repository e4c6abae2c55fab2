#pragma once

#include "core/support/result.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace tamsu {

// An image from the web that the user asked to see, fetched by us so that the page itself never
// asks the web for anything.
struct WebImage {
    std::string content_type; // one of the raster types a page may show
    std::string bytes;
};

struct WebImageRequest {
    std::string url;
    std::size_t max_bytes = 16 * 1024 * 1024;
    std::chrono::milliseconds timeout{20'000};
    int max_redirects = 3;
    // One "host:port" (IPv4 dotted, or IPv6 in brackets) that may be reached although it is not
    // public. Tests set it to their own loopback listener, which stands in for the web; nothing
    // else does.
    std::optional<std::string> allowed_address;
};

// Fetches over http or https, directly (no proxy, so the check sees the real peer), refusing every
// connection to a loopback, link-local, private or otherwise non-public address, redirects
// included, and any answer that is not a successful raster image within the size and time limits.
Result<WebImage> fetch_web_image(WebImageRequest const& request);

// The test listener that `allowed_address` names, as the environment gives it
// (TAMSU_TEST_WEB_IMAGE_ADDRESS); unset in every real run.
std::optional<std::string> web_image_test_address();

} // namespace tamsu
