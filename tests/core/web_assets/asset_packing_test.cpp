/*
 * Packs a fixture frontend folder and checks the result against the files it was made from: the
 * keys, the decoded bytes and the script hashes that the page policy later lists. The expected
 * values come from the fixture list or from script_hash, which has its own test against fixed
 * digests.
 */
#include "core/web_assets/asset_packing.h"
#include "tests/core/web_assets/fixture_frontend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::FixtureFrontend;

TEST(AssetPacking, keys_every_regular_file_by_its_url_path_in_sorted_order) {
    FixtureFrontend const fixture;
    std::vector<std::string> expected;
    for (testing::FixtureFile const& file : testing::fixture_files())
        expected.push_back("/" + file.path);
    // The fixture list may be in another order, whereas keys() promises a sorted one.
    std::ranges::sort(expected);

    EXPECT_EQ(fixture.assets().keys(), expected);
}

TEST(AssetPacking, every_file_decodes_to_its_bytes) {
    FixtureFrontend const fixture;
    for (testing::FixtureFile const& file : testing::fixture_files()) {
        SCOPED_TRACE(file.path);
        EXPECT_EQ(fixture.assets().lookup("/" + file.path), file.bytes);
    }
}

TEST(AssetPacking, each_script_has_exactly_one_hash_of_its_bytes) {
    FixtureFrontend const fixture;
    std::vector<std::string> expected;
    for (std::string const& key : fixture.assets().keys()) {
        // Walking the sorted keys puts the expected hashes in key order, which script_hashes() has
        // to match.
        if (key.ends_with(".js"))
            expected.push_back(script_hash(*fixture.assets().lookup(key)));
    }

    // Guards against an empty comparison: with no scripts found, two empty lists would be equal.
    EXPECT_EQ(expected.size(), 2u);
    EXPECT_EQ(fixture.assets().script_hashes(), expected);
}

TEST(AssetPacking, script_hash_is_the_base64_sha256_source) {
    EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(script_hash("console.log(1)"), "'sha256-CihokcEcBW4atb/CW/XWsvWwbTjqwQlE9nj9ii5ww5M='");
    // The length is the same for any script: two quotes, the 7 characters of "sha256-" and 44 of
    // base64 for a 32-byte digest, 53 in all.
    EXPECT_EQ(script_hash("any script").size(), 53u);
}

TEST(AssetPacking, a_missing_folder_is_an_error) {
    testing::TempDir const folder;
    // The temporary folder exists, but "dist" was never created in it.
    auto const packed = pack_frontend_folder(folder / "dist");
    ASSERT_FALSE(packed);
    EXPECT_THAT(packed.error().text(), ::testing::HasSubstr("dist"));
}

} // namespace
} // namespace tamsu
