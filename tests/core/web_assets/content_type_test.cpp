/*
 * Tabulates the type that asset_content_type gives for a path together with the file's bytes. For
 * binary files a known signature in the bytes wins over the extension, and the extension decides
 * when there is no signature. Text extensions win over any signature tried here, and a file that
 * neither rule recognizes becomes application/octet-stream.
 */
#include "core/web_assets/content_type.h"

#include <gtest/gtest.h>
#include <string>

namespace tamsu {
namespace {

using namespace std::string_literals;

TEST(AssetContentType, signature_types_binary_files_and_extension_types_the_rest) {
    // The s suffix keeps the zero bytes; converted from a plain literal, the string would end at
    // the first one.
    std::string const png = "\x89PNG\r\n\x1A\n\0\0\0\r"s;
    struct Case {
        char const* path;
        std::string bytes;
        char const* content_type;
    };
    // A dot in a folder name starts no extension, so assets.v2/LICENSE stays
    // application/octet-stream, and letter case does not count, so INDEX.HTML is text/html.
    Case const cases[] = {
        {"index.html", "<!doctype html>", "text/html"},
        {"assets/index-CK2WOvZ5.js", "export {}", "text/javascript"},
        {"worker.mjs", "export {}", "text/javascript"},
        {"a.css", "body{}", "text/css"},
        {"a.json", "{}", "application/json"},
        {"a.svg", "<svg/>", "image/svg+xml"},
        {"a.txt", "text", "text/plain"},
        {"a.woff2", "", "application/font-woff"},
        {"a.woff", "", "application/font-woff"},
        {"a.ttf", "", "application/font-sfnt"},
        {"a.png", "", "image/png"},
        {"a.ico", "", "image/vnd.microsoft.icon"},
        {"a.wasm", "\0asm"s, "application/octet-stream"},
        {"LICENSE", "MIT", "application/octet-stream"},
        {"assets.v2/LICENSE", "MIT", "application/octet-stream"},
        {"INDEX.HTML", "<p>", "text/html"},
        {"favicon.ico", png, "image/png"},
        {"icon", "\0\0\1\0"s, "image/vnd.microsoft.icon"},
        {"font.bin", "wOF2", "application/font-woff"},
        {"font.ttf", "wOFF", "application/font-woff"},
        {"font", "\0\1\0\0"s, "application/font-sfnt"},
        {"font.woff", "true", "application/font-sfnt"},
        // A text file is never typed by what its first bytes look like.
        {"odd.js", png, "text/javascript"},
        {"odd.html", "wOF2", "text/html"},
        {"odd.txt", "true story", "text/plain"},
        {"odd.json", "true", "application/json"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(asset_content_type(c.path, c.bytes), c.content_type);
    }
}

} // namespace
} // namespace tamsu
