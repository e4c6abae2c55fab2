/*
 * Makes the small front end that tests share: a fixed list of files is written to a temporary
 * folder, packed, and turned into a table for lookups. Constructing a FixtureFrontend runs the
 * whole chain, while fixture_files and fixture_bytes give the original contents to compare with.
 */
#include "tests/core/web_assets/fixture_frontend.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tamsu::testing {

namespace {

using namespace std::string_literals;

PackedFrontend pack_fixture(std::filesystem::path const& folder) {
    for (FixtureFile const& file : fixture_files())
        write_text(folder / file.path, file.bytes);
    // Packing thus also meets a folder that holds no files.
    std::filesystem::create_directories(folder / "empty");
    auto packed = pack_frontend_folder(folder);
    // ADD_FAILURE works in a function that returns a value, where an ASSERT would not compile. The
    // test is marked as failed and goes on with an empty front end.
    if (!packed)
        ADD_FAILURE() << packed.error().text();
    return packed ? std::move(*packed) : PackedFrontend{};
}

} // namespace

std::vector<FixtureFile> const& fixture_files() {
    static std::vector<FixtureFile> const files{
        {"index.html", "<!doctype html><html><head><title>t</title></head><body><div id=\"root\"></div>"
                       "<script type=\"module\" src=\"/assets/index-AbCd1234.js\"></script></body></html>"},
        {"assets/index-AbCd1234.js", "import './index-x.css';\nconsole.log('tamsu');\n"},
        {"assets/chunk-Zz9.js", "export const answer = 42;\n"},
        {"assets/index-x.css", "body { margin: 0; }\n"},
        {"assets/logo.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\1"s},
        {"assets/inter.woff2", "wOF2\0\1\0\0\0\0\x12\x34"s},
        // Icons are often PNG files whatever their name says.
        {"favicon.ico", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\2"s},
        {"guide.html", "<p>guide</p>"},
        {"docs/index.html", "<p>docs</p>"},
        {"caf\xEF\xBF\xBD.txt", "replacement character"},
        {"100%zz.txt", "malformed escape"},
        {"50%", "lone percent"},
    };
    return files;
}

std::string const& fixture_bytes(std::string const& path) {
    auto const& files = fixture_files();
    auto const found = std::ranges::find(files, path, &FixtureFile::path);
    // A mistyped path throws here instead of dereferencing end(). The reference returned otherwise
    // points into the static list and stays valid between calls.
    if (found == files.end())
        throw std::out_of_range("no fixture file " + path);
    return found->bytes;
}

FrontendAssets assets_of(PackedFrontend const& packed) {
    std::vector<AssetEntry> entries;
    for (PackedFile const& file : packed.files)
        entries.push_back({file.key, file.compressed});
    return FrontendAssets(entries, packed.script_hashes);
}

// Members are initialized in the order of their declaration, and each needs the one before:
// m_folder is filled and packed into m_packed, whose compressed bytes m_assets goes on using.
// Reordering them in the class would break this.
FixtureFrontend::FixtureFrontend() : m_packed(pack_fixture(m_folder.path())), m_assets(assets_of(m_packed)) {}

} // namespace tamsu::testing
