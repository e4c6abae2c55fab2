/*
 * Checks FrontendAssets against tables packed from real folders and against one built by hand.
 * Contents must come back byte for byte at each size tried, a key or stream that cannot be served
 * gives nullopt rather than partial text, and one shared table must answer several threads at
 * once. Keys carry a leading slash that the paths inside a folder lack, so the tests prepend it
 * when they look a file up.
 */
#include "core/web_assets/asset_table.h"
#include "tests/core/web_assets/fixture_frontend.h"

#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

// Text that does not repeat, so its stream is about as long as the text.
std::string varied_text(std::size_t size) {
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size) {
        // The unsigned product wraps modulo 2^32, and the fixed seed makes a size give the same
        // text again, so the test can rebuild the expected contents instead of keeping them. The
        // letter comes from the upper bits because the low bits of such a generator repeat after a
        // short period.
        state = state * 1103515245 + 12345;
        text.push_back(static_cast<char>('a' + (state >> 16) % 26));
    }
    return text;
}

TEST(FrontendAssets, decodes_files_of_any_size) {
    testing::TempDir const folder;
    std::vector<std::size_t> const sizes{0, 1, 4096, 300'000};
    for (std::size_t const size : sizes)
        testing::write_text(folder / std::to_string(size), varied_text(size));
    auto const packed = pack_frontend_folder(folder.path());
    ASSERT_TRUE(packed) << packed.error().text();
    FrontendAssets const assets = testing::assets_of(*packed);

    for (std::size_t const size : sizes) {
        SCOPED_TRACE(size);
        EXPECT_EQ(assets.lookup("/" + std::to_string(size)), varied_text(size));
    }
}

TEST(FrontendAssets, gives_none_for_an_absent_key_or_a_stream_that_does_not_decode) {
    testing::FixtureFrontend const fixture;
    std::string const stream = fixture.packed().files.front().compressed;
    std::string const truncated = stream.substr(0, stream.size() / 2);
    // A complete stream with one byte left over: decoding must also use up the whole input.
    std::string const followed = stream + "x";
    std::vector<AssetEntry> const entries{{"/garbage", "not a brotli stream"},
                                          {"/truncated", truncated},
                                          {"/followed", followed},
                                          {"/empty", ""}};
    FrontendAssets const assets(entries, {});

    for (std::string_view const key :
         {"/garbage", "/truncated", "/followed", "/empty", "/absent", "garbage"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(assets.lookup(key), std::nullopt);
    }
}

TEST(FrontendAssets, serves_lookups_from_many_threads_at_once) {
    testing::FixtureFrontend const fixture;
    std::vector<std::jthread> threads;
    std::vector<int> failures(8, 0);
    for (int& failed : failures) {
        // The capture refers to the element of failures, not to the loop variable, so it outlives
        // the iteration. Each thread counts in its own element and the vector never grows, so no
        // lock is needed.
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                for (testing::FixtureFile const& file : testing::fixture_files()) {
                    if (fixture.assets().lookup("/" + file.path) != file.bytes)
                        ++failed;
                }
            }
        });
    }
    // Destroying a jthread joins it, so the counters are read only after the last write.
    threads.clear();

    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

} // namespace
} // namespace tamsu
