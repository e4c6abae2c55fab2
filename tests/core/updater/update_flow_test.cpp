/*
 * Follows an update from the manifest to the installed folder, with a local HTTP server to answer
 * the requests and packages made by running tar. The helpers build the manifest text, the package
 * bytes and an installed application at version 0.6.8. An offer read from the manifest feeds the
 * download, which checks the signature and returns the package bytes, and those go to the
 * installer. The failure tests then look at the version file and at the names beside the
 * application folder, to show that nothing was changed or left behind.
 */
#include "core/support/files.h"
#include "core/support/json.h"
#include "core/support/random.h"
#include "core/updater/update_flow.h"
#include "tamsu/platform/process.h"
#include "tests/core/updater/test_update_key.h"
#include "tests/fakes/local_http_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <numeric>
#include <set>

namespace tamsu {
namespace {

using testing::LocalHttpServer;
using testing::TempDir;
using testing::TestKey;

std::string manifest(std::string const& version, std::string const& url, std::string const& signature) {
    return Json{{"version", version},
                {"notes", "Faster previews"},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}}
        .dump();
}

// A package as the build makes it: the application folder's contents, tarred and gzipped; with
// `filler` bytes that do not compress, so that it arrives in many pieces.
std::string package_with_version(TempDir const& dir, std::string const& version, std::size_t filler = 0) {
    // The archive is written beside this folder and not inside it, so tar does not pack its own
    // output.
    auto const contents = dir / ("contents-" + version);
    EXPECT_TRUE(write_file_atomic(contents / "version.txt", version));
    if (filler > 0) {
        EXPECT_TRUE(write_file_atomic(contents / "program.bin", random_hex(filler / 2)));
    }
    EXPECT_TRUE(write_file_atomic(contents / "resources" / "notes.md", "notes of " + version));
    platform::ProcessOptions tar;
    tar.program = "tar";
    // With -C and "." the entries are relative to the contents folder, so version.txt lies at the
    // top of the archive and not under contents-0.7.0.
    tar.arguments = {"-czf", (dir / "package.tar.gz").string(), "-C", contents.string(), "."};
    auto const output = platform::run_captured(tar, std::chrono::seconds(30));
    EXPECT_TRUE(output && output->status.success());
    return *read_file(dir / "package.tar.gz");
}

// A set, because directory_iterator gives the entries in no fixed order. It lists the folder
// itself and does not go into subfolders.
std::set<std::string> names_in(std::filesystem::path const& folder) {
    std::set<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct Installed {
    TempDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above app, whose
    // path is built from it.
    std::filesystem::path app = dir / "app";
    Installed() { EXPECT_TRUE(write_file_atomic(app / "version.txt", "0.6.8")); }
    std::string version() const { return *read_file(app / "version.txt"); }
};

TEST(UpdateFlow, a_manifest_offers_only_a_newer_version_for_this_platform) {
    // The result has two layers: the outer one fails when the manifest cannot be read, the inner
    // one is empty when there is nothing newer. An equal and an older version are both readable
    // manifests without an offer.
    EXPECT_FALSE(*read_update_manifest(manifest("0.6.8", "http://x/p", "s"), "0.6.8"));
    EXPECT_FALSE(*read_update_manifest(manifest("0.6.7", "http://x/p", "s"), "0.6.8"));
    // Versions compare by number: as text, 0.10.0 would sort before 0.6.8. The offer keeps the
    // leading v as the manifest wrote it.
    auto const offer = read_update_manifest(manifest("v0.10.0", "http://x/p", "sig"), "0.6.8");
    ASSERT_TRUE(offer && *offer);
    EXPECT_EQ((*offer)->version, "v0.10.0");
    EXPECT_EQ((*offer)->notes, "Faster previews");
    EXPECT_EQ((*offer)->date, "2026-12-01T10:00:00Z");
    EXPECT_EQ((*offer)->url, "http://x/p");
    EXPECT_EQ((*offer)->signature, "sig");

    struct Case {
        std::string manifest;
        std::string error;
    };
    // 1.0.0 is newer than 0.6.8, so the last two cases get past the version and fail at the
    // package.
    Case const cases[] = {
        {"[]", "the update manifest is not a JSON object"},
        {R"({"version": "soon"})", "the update manifest names no valid version"},
        {R"({"version": "1.0.0", "platforms": {"windows-x86_64": {}}})",
         "the update manifest has no package for linux-x86_64"},
        {manifest("1.0.0", "", "sig"),
         "the update manifest's package for linux-x86_64 lacks its url or signature"},
    };
    for (auto const& [text, error] : cases) {
        auto const read = read_update_manifest(text, "0.6.8");
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error().text(), error);
    }
}

TEST(UpdateFlow, an_update_is_checked_downloaded_with_progress_and_installed_in_place) {
    TempDir work;
    Installed installed;
    TestKey const key;
    std::string const package = package_with_version(work, "0.7.0", 512 * 1024);
    // The manifest must hold the server's own address, so the server is started first and gets its
    // manifest afterwards, followed by the package.
    LocalHttpServer server({{200, ""}, {200, package}});
    server.set_responses(
        {{200, manifest("0.7.0", server.base_url() + "/package.tar.gz", key.signature_of(package))},
         {200, package}});

    auto const offer = check_for_update(server.base_url() + "/latest.json", "0.6.8");
    ASSERT_TRUE(offer && *offer) << (offer ? "no update" : offer.error().text());
    std::vector<std::uint64_t> started;
    std::vector<std::uint64_t> pieces;
    // The second callback is given the size of each piece and not a running total, which is why
    // the pieces add up to the package size below.
    auto const downloaded = download_update(**offer, *parse_update_key(key.configured()),
                                            {[&](std::uint64_t length) { started.push_back(length); },
                                             [&](std::uint64_t piece) {
                                                 EXPECT_EQ(started.size(), 1u) << "started comes first";
                                                 pieces.push_back(piece);
                                             }});
    ASSERT_TRUE(downloaded) << downloaded.error().text();
    EXPECT_EQ(started, std::vector<std::uint64_t>{package.size()});
    EXPECT_GT(pieces.size(), 1u) << "the progress follows the download, not its end";
    EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), std::uint64_t{0}), package.size());

    // The installer takes no key: the signature is checked by the download, so the bytes passed on
    // here have to be the download's result.
    ASSERT_TRUE(install_update(*downloaded, installed.app));
    EXPECT_EQ(installed.version(), "0.7.0");
    EXPECT_EQ(*read_file(installed.app / "resources" / "notes.md"), "notes of 0.7.0");
    EXPECT_EQ(names_in(installed.dir.path()), std::set<std::string>{"app"}) << "nothing is left beside it";
}

TEST(UpdateFlow, no_update_when_the_server_offers_the_running_version) {
    LocalHttpServer server({200, manifest("0.6.8", "http://127.0.0.1:9/p", "s")});
    auto const offer = check_for_update(server.base_url() + "/latest.json", "0.6.8");
    ASSERT_TRUE(offer) << offer.error().text();
    EXPECT_FALSE(*offer);
}

TEST(UpdateFlow, a_refused_or_broken_download_leaves_the_installed_version_whole) {
    TempDir work;
    Installed installed;
    TestKey const key;
    TestKey const other;
    std::string const package = package_with_version(work, "0.7.0");
    struct Case {
        char const* name;
        LocalHttpServer::Response response;
        std::string signature;
        std::string error;
    };
    // The last two cases carry a signature that fits the whole package, so it is the server's
    // answer that makes them fail. The cut-off case leaves its error text open.
    Case const cases[] = {
        {"signed with another key",
         {200, package},
         other.signature_of(package),
         "the update is signed with another key"},
        {"cut off half-way", {200, package, {}, {}, true}, key.signature_of(package), ""},
        {"a server error", {500, "oops"}, key.signature_of(package), "the update download answered HTTP 500"},
    };
    for (auto const& [name, response, signature, error] : cases) {
        LocalHttpServer server(response);
        UpdateOffer const offer{"0.7.0", "", "", server.base_url() + "/package.tar.gz", signature};
        auto const downloaded = download_update(offer, *parse_update_key(key.configured()), {});
        ASSERT_FALSE(downloaded) << name;
        if (!error.empty()) {
            EXPECT_EQ(downloaded.error().text(), error) << name;
        }
        EXPECT_EQ(installed.version(), "0.6.8") << name;
        EXPECT_EQ(names_in(installed.dir.path()), std::set<std::string>{"app"}) << name;
    }
}

TEST(UpdateFlow, a_package_that_cannot_be_unpacked_leaves_the_installed_version_whole) {
    TempDir work;
    Installed installed;
    std::string const package = package_with_version(work, "0.7.0");
    // Half of a gzip stream starts well and then ends early, so unpacking can begin before it
    // fails; whatever it wrote beside the application must be gone again for the last check to
    // hold.
    auto const installed_result = install_update(package.substr(0, package.size() / 2), installed.app);
    ASSERT_FALSE(installed_result);
    EXPECT_TRUE(installed_result.error().text().starts_with("cannot unpack the update: "))
        << installed_result.error().text();
    EXPECT_EQ(installed.version(), "0.6.8");
    EXPECT_EQ(names_in(installed.dir.path()), std::set<std::string>{"app"});
}

} // namespace
} // namespace tamsu
