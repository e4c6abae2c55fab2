/*
 * Checks which MIME type and text flag belong to a file extension, and how the extension is cut
 * from a path. The cut keeps the case it finds, as in "MD", so the lookup has to ignore case
 * itself.
 */
#include "core/workspace/mime_table.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(MimeForExtension, maps_extensions_without_regard_to_ascii_case) {
    struct Case {
        char const* extension;
        std::string_view type;
        bool text;
    };
    // The text flag does not follow from the type's name: SVG is an image yet text, while gltf is
    // not text despite its JSON type. Unlisted extensions, the empty one included, fall back to
    // plain bytes, and " md" is among them because nothing is trimmed.
    Case const cases[] = {
        {"R", "text/x-r", true},
        {"Py", "text/x-python", true},
        {"JSON", "application/json", true},
        {"SVG", "image/svg+xml", true},
        {"qcode", "application/json", true},
        {"anom", "text/csv", true},
        {"mmcif", "chemical/x-cif", true},
        {"mcif", "chemical/x-cif", true},
        {"bedgraph", "text/plain", true},
        {"fit", "application/fits", false},
        {"fts", "application/fits", false},
        {"FITS", "application/fits", false},
        {"m4v", "video/mp4", false},
        {"gltf", "model/gltf+json", false},
        {"glb", "model/gltf-binary", false},
        {"jsonl", "application/octet-stream", false},
        {"xml", "application/octet-stream", false},
        {"c", "application/octet-stream", false},
        {"bak", "application/octet-stream", false},
        {"", "application/octet-stream", false},
        {" md", "application/octet-stream", false},
        // Only ASCII letters are lowered: a Kelvin sign stays what it is.
        {"\xE2\x84\xAA"
         "ml",
         "application/octet-stream", false},
    };
    for (Case const& c : cases) {
        MimeType const mime = mime_for_extension(c.extension);
        EXPECT_EQ(mime.type, c.type) << c.extension;
        EXPECT_EQ(mime.text, c.text) << c.extension;
    }
}

TEST(FileExtension, is_what_follows_the_last_dot_of_the_name) {
    struct Case {
        char const* path;
        char const* extension;
    };
    // A dot that starts the name begins no extension, and a dot in a folder's name does not count,
    // so "/ws/v1.2/README" has none. An extension that is not valid UTF-8 is answered as empty.
    Case const cases[] = {
        {"/ws/archive.tar.gz", "gz"},
        {"notes.MD", "MD"},
        {"/ws/v1.2/README", ""},
        {"/ws/.bashrc", ""},
        {"/ws/.gitignore", ""},
        {"/ws/name.", ""},
        {"..", ""},
        {"/ws/..x.py", "py"},
        {"/ws/odd.\xFF", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(file_extension(c.path), c.extension) << c.path;
}

} // namespace
} // namespace tamsu
