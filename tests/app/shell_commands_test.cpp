/*
 * Calls shell commands by name through CommandHarness and compares the whole answer as text.
 * answer_text turns a success into compact JSON and a failure into its message, so one comparison
 * covers both. EnvOverride objects steer the outside world, for instance by pointing PATH at a
 * folder of fake programs, and must stay in scope during the calls that rely on them.
 */
#include "tests/fakes/local_http_server.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

using testing::CommandHarness;
using testing::EnvOverride;

std::string answer_text(Result<Json> const& answer) {
    return answer ? to_compact_json(*answer) : answer.error().text();
}

TEST(OpenUrl, hands_only_http_addresses_to_the_default_handler_as_one_argument) {
    CommandHarness harness;
    auto const log = harness.root() / "opened.txt";
    EnvOverride path("PATH", std::string(TAMSU_FAKES_DIR) + ":/usr/bin:/bin");
    EnvOverride record("TAMSU_FAKE_OPENER_LOG", log.string());

    // The scheme must match literally at the start of the text: even uppercase letters or a
    // leading space lead to refusal.
    for (char const* refused : {"ftp://host/file", "HTTP://example.org", " https://example.org",
                                "file:///etc/passwd", "javascript:alert(1)", ""})
        EXPECT_EQ(answer_text(harness.call("open_url", {{"url", refused}})),
                  "only http(s) URLs can be opened")
            << refused;
    EXPECT_FALSE(std::filesystem::exists(log));

    // The space, the semicolon and the $( ) would be split or run by a shell. Arriving unchanged
    // on one line, they show that no shell is involved.
    std::string const url = "https://example.org/a b?q=1;touch /tmp/x&y=$(id)";
    EXPECT_EQ(answer_text(harness.call("open_url", {{"url", url}})), "null");
    EXPECT_EQ(testing::wait_for_line(log), url + "\n");
}

TEST(FetchWebImage, answers_the_image_as_bytes_and_refuses_this_machine) {
    CommandHarness harness;
    testing::LocalHttpServer::Response image{200, "png bytes"};
    image.content_type = "image/png";
    testing::LocalHttpServer web(image);
    std::string const url = web.base_url() + "/chart.png";

    EXPECT_EQ(answer_text(harness.call("fetch_web_image", {{"url", url}})),
              "could not load the image: its address is not on the public internet");
    // The refusal comes before any connection, so the server has seen no request.
    EXPECT_TRUE(web.requests().empty());

    // The test's listener stands in for the web.
    EnvOverride allowed("TAMSU_TEST_WEB_IMAGE_ADDRESS", "127.0.0.1:" + std::to_string(web.port()));
    // The base64 text decodes to "png bytes", the body the local server sends.
    EXPECT_EQ(answer_text(harness.call("fetch_web_image", {{"url", url}})),
              R"({"contentType":"image/png","base64":"cG5nIGJ5dGVz"})");
}

TEST(OpenUrl, a_missing_handler_is_reported) {
    CommandHarness harness;
    EnvOverride path("PATH", harness.root().string());
    EXPECT_EQ(answer_text(harness.call("open_url", {{"url", "http://127.0.0.1/"}})),
              "open failed: No such file or directory (os error 2)");
}

TEST(AcpServerScript, names_the_shipped_script_or_nothing) {
    CommandHarness harness;
    // The same harness answers null first and the path once the file exists, so the lookup is made
    // on each call.
    EXPECT_EQ(answer_text(harness.call("acp_server_script")), "null");
    auto const script = harness.root() / "resources/acp-server/acp-server.mjs";
    testing::write_text(script, "// server\n");
    EXPECT_EQ(harness.call("acp_server_script").value(), script.string());
}

TEST(DetectCommands, answers_the_names_found_on_path_in_their_order) {
    CommandHarness harness;
    EnvOverride path("PATH", "/nowhere:" + std::string(TAMSU_FAKES_DIR));
    // Missing commands are dropped and a repeated one is answered twice. The nonexistent folder in
    // PATH is passed over.
    Json const commands = {"git-that-is-not-there", "xdg-open", "gdbus", "xdg-open"};
    EXPECT_EQ(answer_text(harness.call("detect_commands", {{"commands", commands}})),
              R"(["xdg-open","gdbus","xdg-open"])");
}

} // namespace
} // namespace tamsu
