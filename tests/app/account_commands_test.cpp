/*
 * Drives the account and usage commands through a whole application and compares their answers as
 * compact JSON or error text. The sign-in tests point the base URL at a local HTTP server with a
 * prepared answer, call a command, then check the request that arrived, the record on disk and the
 * reported status. The usage tests lay out a database, a price catalogue and two logs in temporary
 * folders and expect one exact report. In each test the server or folder comes first, then the
 * environment override, then the harness, so they are torn down in the reverse order and the
 * variables outlive the application that reads them.
 */
#include "core/account/device_sign_in.h"
#include "core/environment/runtime_paths.h"
#include "core/runtime/agent_runtime.h"
#include "core/support/sqlite.h"
#include "tests/fakes/local_http_server.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The maker's web service is a loopback stand-in; what the desktop sends and how it reads each
// answer is checked here. The environment is set before each application starts: its threads
// read it. The relaunch of a running agent server is tested against the real one
// in agent_server_test.

namespace tamsu {
namespace {

using testing::CommandHarness;
using testing::EnvOverride;
using ::testing::HasSubstr;
using testing::LocalHttpServer;
using ::testing::StartsWith;

// Folds success and failure into one string, so that a table of cases can hold either; the "error:
// " prefix keeps an error from passing for an answer.
std::string answer_or_error(Result<Json> const& answer) {
    return answer ? to_compact_json(*answer) : "error: " + answer.error().text();
}

// The file that holds the granted token; its presence is what the tests take as proof of a stored
// sign-in.
std::filesystem::path record_path(CommandHarness const& harness) {
    return harness.app_data_dir() / "runtime/tamsu-device.json";
}

// Left without its closing brace so that a case can append a field before closing it:
// `,"extra":true}` adds an unknown field, `,"interval":6}` repeats one that is already there.
constexpr char const* codes =
    R"({"device_code":"dc","user_code":"ABCD-1234","verification_uri":"https://x/device",)"
    R"("verification_uri_complete":"https://x/device?c=ABCD-1234","expires_in":900,"interval":5)";

TEST(DeviceSignIn, start_sends_the_label_and_accepts_only_a_complete_200_answer) {
    // Unknown fields are dropped from the answer, while a missing, repeated or negative one is
    // refused. A complete body with status 201 is refused too, so the status counts as well as the
    // content. `expected` is compared as a prefix, which leaves the parser's own wording open.
    struct Case {
        int status;
        std::string body;
        std::string expected;
    } const cases[] = {
        {200, std::string(codes) + R"(,"extra":true})", std::string(codes) + "}"},
        {201, std::string(codes) + "}", "error: Tamsu refused the sign-in (HTTP 201)"},
        {500, "<html>down</html>", "error: Tamsu refused the sign-in (HTTP 500)"},
        {200,
         R"({"device_code":"dc","user_code":"u","verification_uri":"v","verification_uri_complete":"w","expires_in":9})",
         "error: unexpected answer from Tamsu: missing field `interval`"},
        {200, std::string(codes) + R"(,"interval":6})", "error: unexpected answer from Tamsu: "},
        {200,
         R"({"device_code":"dc","user_code":"u","verification_uri":"v","verification_uri_complete":"w","expires_in":-1,"interval":1})",
         "error: unexpected answer from Tamsu: invalid type for `expires_in`"},
        {200, "not json", "error: unexpected answer from Tamsu: "},
    };
    for (auto const& [status, body, expected] : cases) {
        LocalHttpServer service({status, body});
        // The two extra slashes must be trimmed before the path is joined on: the request line
        // checked below has a single slash before `api`.
        EnvOverride const base("TAMSU_BASE_URL", service.base_url() + "//");
        CommandHarness harness;
        EXPECT_THAT(answer_or_error(harness.call("tamsu_device_start")), StartsWith(expected)) << body;
        // Exactly one request, even after the 500: a failed start is not repeated. It is an ASSERT
        // because the lines below index the first request.
        ASSERT_EQ(service.requests().size(), 1u);
        EXPECT_THAT(service.requests()[0], StartsWith("POST /api/desktop/device/start HTTP/1.1"));
        EXPECT_THAT(service.requests()[0], HasSubstr("Content-Type: application/json"));
        EXPECT_THAT(service.requests()[0], HasSubstr("User-Agent: Tamsu Desktop"));
        EXPECT_EQ(service.bodies()[0], to_compact_json(Json{{"label", device_label()}}));
    }
}

TEST(DeviceSignIn, the_label_is_the_host_name_or_a_fixed_name) {
    std::string const label = device_label();
    EXPECT_FALSE(label.empty());
    // The fixed name contains a space, so this also requires that a real host name was found on
    // the test machine; the newline check catches program output that was not trimmed.
    EXPECT_EQ(label.find_first_of(" \n"), std::string::npos);
    // Without a hostname program; in a fresh copy of this test program, so that no thread of
    // another test reads the environment while it changes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty folder as the whole PATH leaves no hostname program to be found.
    testing::TempDir empty;
    // The child reports through its exit status, 0 for the expected name, because a failed
    // expectation inside it would not reach this process. PATH is changed in the child alone.
    EXPECT_EXIT(
        {
            ::setenv("PATH", empty.path().c_str(), 1);
            std::exit(device_label() == "Tamsu Desktop" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DeviceSignIn, each_poll_answer_maps_to_one_outcome_and_only_a_grant_is_stored) {
    // The outcome depends on status and error word together: `access_denied` means denied with 400
    // but a refusal with 401. The word is matched with its case and must be a string. A 200 needs
    // a non-empty `access_token` that occurs once, and a `lab_name` of the wrong type spoils the
    // whole answer.
    struct Case {
        int status;
        char const* body;
        char const* expected;
    } const cases[] = {
        {400, R"({"error":"authorization_pending"})", "\"pending\""},
        // The service asks for longer pauses; the attempt goes on.
        {400, R"({"error":"slow_down","error_description":"x"})", "\"slow_down\""},
        {400, R"({"error":"expired_token"})", "\"expired\""},
        {400, R"({"error":"access_denied"})", "\"denied\""},
        {401, R"({"error":"access_denied"})", "error: Tamsu refused the sign-in (HTTP 401)"},
        {400, R"({"error":"Authorization_Pending"})", "error: Tamsu refused the sign-in (HTTP 400)"},
        {400, R"({"error":7})", "error: Tamsu refused the sign-in (HTTP 400)"},
        {400, "pending", "error: Tamsu refused the sign-in (HTTP 400)"},
        {200, R"({"access_token":""})", "error: Tamsu sent an empty token"},
        {200, R"({"lab_id":"l"})", "error: unexpected answer from Tamsu: missing field `access_token`"},
        {200, R"({"access_token":"a","access_token":"b"})", "error: unexpected answer from Tamsu: "},
        {200, R"({"access_token":"a","lab_name":5})",
         "error: unexpected answer from Tamsu: invalid type for `lab_name`"},
    };
    for (auto const& [status, body, expected] : cases) {
        LocalHttpServer service({status, body});
        EnvOverride const base("TAMSU_BASE_URL", service.base_url());
        CommandHarness harness;
        // The command takes `deviceCode`, but the service must receive `device_code`, which the
        // body check below pins down.
        EXPECT_THAT(answer_or_error(harness.call("tamsu_device_poll", {{"deviceCode", "dc-1"}})),
                    StartsWith(expected))
            << body;
        EXPECT_THAT(service.requests().at(0), StartsWith("POST /api/desktop/device/poll HTTP/1.1"));
        EXPECT_EQ(service.bodies().at(0), R"({"device_code":"dc-1"})");
        // None of these cases is a grant, so neither the file nor the status may show a sign-in,
        // not even after a 200.
        EXPECT_FALSE(std::filesystem::exists(record_path(harness))) << body;
        EXPECT_EQ(answer_or_error(harness.call("tamsu_status")),
                  R"({"managed":true,"signedIn":false,"labName":null})");
    }
}

TEST(DeviceSignIn, a_grant_is_saved_for_the_owner_alone_and_sign_out_removes_it) {
    // The lab fields are absent and an unknown one is present: the record stores empty strings for
    // the former and leaves the latter out, and the status turns the empty name into null.
    LocalHttpServer service({200, R"({"access_token":"secret-token","unknown":1})"});
    EnvOverride const base("TAMSU_BASE_URL", service.base_url());
    CommandHarness harness;
    // No agent server runs, so none is started by the grant.
    EXPECT_EQ(answer_or_error(harness.call("tamsu_device_poll", {{"deviceCode", "dc"}})), "\"granted\"");
    // Confirms the condition of this test: no server address is known after the grant.
    EXPECT_FALSE(runtime_base_url(*env_state(harness.app())));
    struct stat status {};
    ASSERT_EQ(::stat(record_path(harness).c_str(), &status), 0);
    // The mask drops the file type bits; 0600 is reading and writing for the owner and nothing for
    // group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The exact text fixes the field names and the layout that is kept between runs.
    EXPECT_EQ(testing::read_text(record_path(harness)),
              "{\n  \"access_token\": \"secret-token\",\n  \"lab_id\": \"\",\n  \"lab_name\": \"\"\n}");
    EXPECT_EQ(answer_or_error(harness.call("tamsu_status")),
              R"({"managed":true,"signedIn":true,"labName":null})");

    // A second grant without a sign-out in between replaces the stored record, as the new name in
    // the status shows.
    service.set_responses({{200, R"({"access_token":"t2","lab_id":"l","lab_name":"Kim Lab"})"}});
    EXPECT_EQ(answer_or_error(harness.call("tamsu_device_poll", {{"deviceCode", "dc"}})), "\"granted\"");
    EXPECT_EQ(answer_or_error(harness.call("tamsu_status")),
              R"({"managed":true,"signedIn":true,"labName":"Kim Lab"})");

    // Signing out answers null whether or not there was a record, so a repeated call is no error.
    EXPECT_EQ(answer_or_error(harness.call("tamsu_sign_out")), "null");
    EXPECT_FALSE(std::filesystem::exists(record_path(harness)));
    EXPECT_EQ(answer_or_error(harness.call("tamsu_sign_out")), "null") << "signed out already";
    EXPECT_EQ(answer_or_error(harness.call("tamsu_status")),
              R"({"managed":true,"signedIn":false,"labName":null})");
}

TEST(DeviceSignIn, failures_to_reach_or_read_the_service_say_which) {
    {
        // Nothing listens on the discard port.
        EnvOverride const base("TAMSU_BASE_URL", "http://127.0.0.1:9");
        // The block ends this application and its override before the next base URL is set.
        CommandHarness harness;
        EXPECT_THAT(answer_or_error(harness.call("tamsu_device_start")),
                    StartsWith("error: could not reach Tamsu: "));
    }
    // Here the connection succeeds but the body cannot be read to its end. Read whole, it would
    // fail for want of `access_token`, so the expected prefix proves that the reading error is
    // told first.
    LocalHttpServer cut(
        LocalHttpServer::Response{200, std::string(codes) + "}", std::chrono::milliseconds(0), "", true});
    EnvOverride const base("TAMSU_BASE_URL", cut.base_url());
    CommandHarness harness;
    EXPECT_THAT(answer_or_error(harness.call("tamsu_device_poll", {{"deviceCode", "dc"}})),
                StartsWith("error: could not read Tamsu's answer: "));
}

// The report over all three sources: the agent server's database (as opencode 1.18 writes it),
// its model catalogue, and Claude Code and Codex logs in their JSON Lines formats.
TEST(AgentUsage, reports_all_three_agents_from_one_scan) {
    testing::TempDir home;
    EnvOverride const set_home("HOME", home.path().string());
    CommandHarness harness;
    auto const runtime = harness.app_data_dir() / "runtime";
    // Prices are in dollars per million tokens: the first log's 1,000,000 input tokens at 2 give
    // the 2.0 expected below. The second log's model is not in this catalogue, yet it is expected
    // to be priced.
    testing::write_text(runtime / "xdg-cache/opencode/models.json",
                        R"({"anthropic":{"models":{"claude-haiku-4-5":{"cost":{"input":2,"output":10}}}}})");
    // SQLite creates a missing database file but not the folders above it.
    std::filesystem::create_directories(runtime / "xdg-data/opencode");
    {
        // The message carries its own cost of 0.25, which the report takes although its model has
        // no catalogue price. The block ends the test's connection before the scan opens the file.
        auto database = MUST(sqlite::Database::open(runtime / "xdg-data/opencode/opencode.db"));
        MUST(database.execute(
            "CREATE TABLE `message` (`id` text PRIMARY KEY, `session_id` text NOT NULL, `time_created` "
            "integer "
            "NOT NULL, `time_updated` integer NOT NULL, `data` text NOT NULL);"
            "INSERT INTO message VALUES ('msg_1', 'ses_1', 5000, 5000, "
            "'{\"parentID\":\"msg_0\",\"cost\":0.25,"
            "\"time\":{\"created\":5000},\"role\":\"assistant\",\"tokens\":{\"input\":10,\"output\":2,"
            "\"reasoning\":0,\"cache\":{\"read\":0,\"write\":0}},\"modelID\":\"m\",\"providerID\":\"p\"}')"));
    }
    // The last line breaks off without a newline. It must be neither counted as a turn nor
    // reported in `skippedLines`, since its writer may still complete it.
    testing::write_text(
        home / ".claude/projects/-w/1.jsonl",
        R"({"type":"assistant","timestamp":"1970-01-01T00:00:05Z","requestId":"r","message":)"
        R"({"id":"m","model":"claude-haiku-4-5","usage":{"input_tokens":1000000}}})"
        "\n"
        // Claude Code is writing the next line right now.
        R"({"type":"assistant","timestamp":"1970-01-01T00:00:05Z","requestId":"r2","message":{"us)");
    // The model stands in an earlier line than the token counts, so the reader has to carry it
    // forward. The limits take their `asOfMs` of 6000 from the timestamp 00:00:06 of their own
    // line, and the missing reset time becomes null.
    testing::write_text(
        home / ".codex/sessions/2025/1.jsonl",
        R"({"timestamp":"1970-01-01T00:00:06Z","type":"turn_context","payload":{"model":"gpt-5"}})"
        "\n"
        R"({"timestamp":"1970-01-01T00:00:06Z","type":"event_msg","payload":{"type":"token_count",)"
        R"("info":{"last_token_usage":{"input_tokens":1000000,"output_tokens":0}},)"
        R"("rate_limits":{"primary":{"used_percent":5,"window_minutes":300},"plan_type":"plus"}}})"
        "\n"
        R"({"timestamp":"1970-01-01T00:00:07Z","type":"event_msg","payload":{"type":"token_count","info":{"last_)");

    // The turns lie at 5000 and 6000 ms, after both starts, so today and week must agree. The
    // week's start of -1 shows that a time before 1970 is accepted.
    Json report = MUST(harness.call("agent_usage", {{"todayStartMs", 4000}, {"weekStartMs", -1}}));
    // The duration differs from run to run; a fixed value lets the whole report be compared at
    // once.
    report["scanMs"] = 0;
    // Each source holds one finished turn with a known price, hence the fixed counts of 1 and 0.
    auto const totals = [](double cost, std::uint64_t input, std::uint64_t output) {
        return Json{{"inputTokens", input},  {"outputTokens", output}, {"cacheReadTokens", 0},
                    {"cacheWriteTokens", 0}, {"costUsd", cost},        {"pricedTurns", 1},
                    {"unpricedTurns", 0}};
    };
    // `scannedFiles` is 2 because the two logs are counted and the database and catalogue are not.
    Json const expected = {
        {"agents",
         {{{"agent", "workbench"}, {"today", totals(0.25, 10, 2)}, {"week", totals(0.25, 10, 2)}},
          {{"agent", "claude"}, {"today", totals(2.0, 1'000'000, 0)}, {"week", totals(2.0, 1'000'000, 0)}},
          {{"agent", "codex"}, {"today", totals(1.25, 1'000'000, 0)}, {"week", totals(1.25, 1'000'000, 0)}}}},
        {"sessions", {{{"sessionId", "ses_1"}, {"week", totals(0.25, 10, 2)}}}},
        {"codexRateLimits",
         {{{"usedPercent", 5.0},
           {"windowMinutes", 300},
           {"resetsAt", nullptr},
           {"asOfMs", 6000},
           {"planType", "plus"}}}},
        {"scannedFiles", 2},
        {"skippedFiles", 0},
        {"skippedLines", 0},
        {"scanMs", 0}};
    EXPECT_EQ(to_compact_json(report), to_compact_json(expected));
}

TEST(AgentUsage, needs_a_home_folder) {
    // With both variables removed the command has to fail with a message, and not answer with a
    // report of zeros.
    EnvOverride const no_home("HOME", std::nullopt);
    EnvOverride const no_profile("USERPROFILE", std::nullopt);
    CommandHarness harness;
    EXPECT_EQ(answer_or_error(harness.call("agent_usage", {{"todayStartMs", 0}, {"weekStartMs", 0}})),
              "error: could not resolve the home directory");
}

} // namespace
} // namespace tamsu
