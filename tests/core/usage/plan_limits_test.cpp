/*
 * Drives plan_usage_core end to end: it reads the sign-in files under HOME, asks the two usage
 * services and yields, for each provider, either a list of rate windows or an error text. The
 * order in each test matters: the loopback servers start first, SignedInHome then points the
 * environment at them, and only after that is plan_usage_core called. The requests the servers
 * recorded show what was sent, or that nothing was. The later tests call the field readers
 * directly with small JSON values.
 */
#include "core/usage/plan_limits.h"
#include "tests/fakes/local_http_server.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The two account-usage services are loopback stand-ins; the sign-in files follow what Codex
// (~/.codex/auth.json) and Claude Code (~/.claude/.credentials.json) keep.

namespace tamsu {
namespace {

using testing::EnvOverride;
using ::testing::HasSubstr;
using testing::LocalHttpServer;
using ::testing::Not;
using testing::TempDir;
using testing::write_text;

// A home with both sign-ins and the two services pointed at their stand-ins.
class SignedInHome {
  public:
    // Both servers must already be running, as their addresses are copied into the environment
    // here. One address gets a trailing slash and the other a leading space, yet the tests expect
    // plain request paths such as "GET /api/oauth/usage", so the code under test has to strip
    // both.
    SignedInHome(LocalHttpServer const& chatgpt, LocalHttpServer const& anthropic)
        : m_chatgpt("TAMSU_CHATGPT_BASE_URL", chatgpt.base_url() + "/"),
          m_anthropic("TAMSU_ANTHROPIC_BASE_URL", " " + anthropic.base_url()) {
        // The token and account id written here are the ones expected back in the Authorization
        // and ChatGPT-Account-Id headers.
        write_text(m_home / ".codex/auth.json",
                   R"({"tokens":{"access_token":"codex-token","account_id":"acc-1"}})");
        write_text(m_home / ".claude/.credentials.json",
                   R"({"claudeAiOauth":{"accessToken":"claude-token"}})");
    }
    std::filesystem::path const& path() const { return m_home.path(); }

  private:
    // Must stay the first member: the initializer of m_set_home reads its path, and members are
    // built in the order of declaration. Destruction runs the other way round, so the folder
    // outlives the overrides that refer to it.
    TempDir m_home;
    EnvOverride m_set_home{"HOME", m_home.path().string()};
    EnvOverride m_chatgpt;
    EnvOverride m_anthropic;
};

// Turns windows into comparable text. The reading time differs on each run, so it is checked on
// its own and then set to 0. The windows come in by value, which leaves the caller's report as it
// was.
std::string windows_without_time(std::vector<RateWindow> windows) {
    Json json = Json::array();
    for (auto& window : windows) {
        // The bound also pins the unit: a current time in seconds, about 1.7 billion, would fall
        // far below it.
        EXPECT_GT(window.as_of_ms, 1'700'000'000'000);
        window.as_of_ms = 0;
        json.push_back(to_json(window));
    }
    return to_compact_json(json);
}

TEST(PlanUsage, reads_both_providers_windows_with_each_token_sent_only_to_its_own_service) {
    // The longer window is listed first here, but the shorter one is expected first in the result.
    // Lengths become minutes: 18000 / 60 = 300 and 604800 / 60 = 10080. The two reset times, one
    // in milliseconds and one as text, are the same second, 1767225600.
    LocalHttpServer chatgpt({200, R"({"plan_type":"plus","rate_limit":{
        "secondary_window":{"used_percent":40,"limit_window_seconds":604800,"reset_at":1767225600000},
        "primary_window":{"used_percent":12.5,"limit_window_seconds":18000,"reset_at":"2026-01-01T00:00:00Z"}}})"});
    // This reply carries no window length, so the 300 minutes follow from the five_hour member
    // itself. The seven_day entry yields no window: a null utilization is not made up for by
    // used_percentage.
    LocalHttpServer anthropic({200, R"({"five_hour":{"utilization":12.5},
        "seven_day":{"utilization":null,"used_percentage":50}})"});
    SignedInHome const home(chatgpt, anthropic);
    // The argument is the proxy setting; without one the requests go straight to the servers.
    auto const usage = plan_usage_core(std::nullopt);

    EXPECT_EQ(usage.codex_error, std::nullopt);
    EXPECT_EQ(
        windows_without_time(usage.codex),
        R"([{"usedPercent":12.5,"windowMinutes":300,"resetsAt":1767225600,"asOfMs":0,"planType":"plus"},)"
        R"({"usedPercent":40.0,"windowMinutes":10080,"resetsAt":1767225600,"asOfMs":0,"planType":"plus"}])");
    EXPECT_EQ(usage.claude_error, std::nullopt);
    EXPECT_EQ(windows_without_time(usage.claude),
              R"([{"usedPercent":12.5,"windowMinutes":300,"resetsAt":null,"asOfMs":0,"planType":null}])");

    // at() throws when no request arrived, so the test fails here instead of reading past the end.
    std::string const codex_request = chatgpt.requests().at(0);
    EXPECT_THAT(codex_request, ::testing::StartsWith("GET /backend-api/wham/usage HTTP/1.1"));
    // One unbroken substring pins the order of these headers as well as their values.
    EXPECT_THAT(codex_request, HasSubstr("Authorization: Bearer codex-token\r\nUser-Agent: codex-cli\r\n"
                                         "OpenAI-Beta: codex-1\r\noriginator: Codex Desktop\r\n"
                                         "ChatGPT-Account-Id: acc-1"));
    std::string const claude_request = anthropic.requests().at(0);
    EXPECT_THAT(claude_request, ::testing::StartsWith("GET /api/oauth/usage HTTP/1.1"));
    EXPECT_THAT(claude_request,
                HasSubstr("Authorization: Bearer claude-token\r\nanthropic-beta: oauth-2025-04-20\r\n"
                          "User-Agent: claude-code/2.1.0"));
    EXPECT_THAT(codex_request, Not(HasSubstr("claude-token")));
    EXPECT_THAT(claude_request, Not(HasSubstr("codex-token")));
}

TEST(PlanUsage, each_provider_reports_its_own_failure) {
    struct Case {
        int status;
        char const* body;
        char const* error; // the same for both providers
    } const cases[] = {
        {403, "{}", "signed out \u2014 sign in again in the CLI"},
        {401, "{}", "signed out \u2014 sign in again in the CLI"},
        {500, "<html>", "the provider answered 500 Internal Server Error"},
        {429, "{}", "the provider answered 429 Too Many Requests"},
        {499, "{}", "the provider answered 499 <unknown status code>"},
    };
    // A server's reply is fixed when it is built, so each case gets new servers and a new home
    // that points at them.
    for (auto const& [status, body, error] : cases) {
        LocalHttpServer chatgpt({status, body});
        LocalHttpServer anthropic({status, body});
        SignedInHome const home(chatgpt, anthropic);
        auto const usage = plan_usage_core(std::nullopt);
        // 401 and 403 share one message that tells the user what to do. Other failures show the
        // status with its reason phrase, and 499, which has no standard phrase, gets a
        // placeholder.
        EXPECT_EQ(usage.codex_error, error);
        EXPECT_EQ(usage.claude_error, error);
        EXPECT_TRUE(usage.codex.empty() && usage.claude.empty());
    }

    // A reply that is JSON without windows is a success with none; one that is not JSON is not.
    LocalHttpServer chatgpt({200, R"({"plan_type":"pro"})"});
    // The two replies differ within one call, which shows that a failure of one provider leaves
    // the other's result alone.
    LocalHttpServer anthropic({200, "not json"});
    SignedInHome const home(chatgpt, anthropic);
    auto const usage = plan_usage_core(std::nullopt);
    EXPECT_EQ(usage.codex_error, std::nullopt);
    EXPECT_TRUE(usage.codex.empty());
    // Stops the test before the next line would dereference an empty optional. The wording is left
    // open; only some text is required.
    ASSERT_TRUE(usage.claude_error);
    EXPECT_FALSE(usage.claude_error->empty());
}

TEST(PlanUsage, sign_in_files_decide_before_any_request) {
    // Both servers would answer with success, so an error below can come only from the sign-in
    // files.
    LocalHttpServer chatgpt({200, "{}"});
    LocalHttpServer anthropic({200, "{}"});
    SignedInHome const home(chatgpt, anthropic);
    struct Case {
        char const* codex_auth;   // none: no file
        char const* claude_login; // none: no file
        char const* codex_error;
        char const* claude_error;
    } const cases[] = {
        {nullptr, nullptr, "Codex is not signed in on this machine",
         "Claude Code is not signed in on this machine (looked in ~/.claude)"},
        {R"({"other":1})", "not json", "no Codex tokens on this machine",
         "no Claude access token in ~/.claude"},
        {R"({"tokens":{"access_token":5}})", R"({"claudeAiOauth":{}})", "no Codex access token",
         "no Claude access token in ~/.claude"},
    };
    for (auto const& [codex_auth, claude_login, codex_error, claude_error] : cases) {
        // remove() returns false for a missing file instead of failing, so the files need not
        // exist from the round before. Without the removal, a case with no file would still see
        // the previous one.
        std::filesystem::remove(home.path() / ".codex/auth.json");
        std::filesystem::remove(home.path() / ".claude/.credentials.json");
        if (codex_auth != nullptr)
            write_text(home.path() / ".codex/auth.json", codex_auth);
        if (claude_login != nullptr)
            write_text(home.path() / ".claude/.credentials.json", claude_login);
        auto const usage = plan_usage_core(std::nullopt);
        EXPECT_EQ(usage.codex_error, codex_error);
        EXPECT_EQ(usage.claude_error, claude_error);
    }
    // The servers live through all the cases above, so an empty log covers every one of them.
    EXPECT_TRUE(chatgpt.requests().empty());
    EXPECT_TRUE(anthropic.requests().empty());

    // An empty token is still sent; without an account id there is no account header.
    write_text(home.path() / ".codex/auth.json", R"({"tokens":{"access_token":""}})");
    // The Claude file still holds the last case, a login without a token, so only the Codex server
    // is asked here and its first recorded request is this one.
    EXPECT_EQ(plan_usage_core(std::nullopt).codex_error, std::nullopt);
    EXPECT_THAT(chatgpt.requests().at(0), Not(HasSubstr("ChatGPT-Account-Id")));

    // Hides the HOME set by the fixture until the end of the test. USERPROFILE names a folder with
    // sign-in files, yet both providers report no home: unlike usage_home_dir, this lookup does
    // not fall back to it.
    EnvOverride const no_home("HOME", std::nullopt);
    EnvOverride const profile("USERPROFILE", home.path().string());
    auto const usage = plan_usage_core(std::nullopt);
    EXPECT_EQ(usage.codex_error, "no home directory");
    EXPECT_EQ(usage.claude_error, "no home directory");
}

TEST(PlanUsage, requests_go_through_the_proxy_setting_and_a_failed_connection_says_to_check_it) {
    // The proxy gives this same body to both providers. Read as a Claude reply it holds one
    // window; read as a Codex reply it is a success with none.
    LocalHttpServer proxy({200, R"({"five_hour":{"utilization":1}})"});
    LocalHttpServer chatgpt({200, "{}"});
    LocalHttpServer anthropic({200, "{}"});
    SignedInHome const home(chatgpt, anthropic);
    auto const through_proxy = plan_usage_core(proxy.base_url());
    EXPECT_EQ(through_proxy.claude.size(), 1u);
    // One request for each provider. The assert also guards the index on the next line.
    ASSERT_EQ(proxy.requests().size(), 2u);
    // A plain HTTP proxy is sent the full address in the request line, not just the path. Taking
    // the first entry relies on the Claude request reaching the proxy before the Codex one.
    EXPECT_THAT(proxy.requests()[0], HasSubstr("GET " + anthropic.base_url() + "/api/oauth/usage"));
    EXPECT_TRUE(anthropic.requests().empty());

    // A proxy the client cannot use is dropped.
    EXPECT_EQ(plan_usage_core("not a proxy").claude_error, std::nullopt);
    // The first request to reach the Claude server directly: the call through the proxy left its
    // log empty.
    EXPECT_EQ(anthropic.requests().size(), 1u);

    // A well-formed proxy address is used even if nothing answers there, so the connection fails
    // instead of going direct. The test relies on no process listening on this port.
    EXPECT_EQ(plan_usage_core("http://127.0.0.1:9").claude_error,
              "could not connect \u2014 check the proxy in Settings");
}

TEST(PlanUsage, reset_times_and_windows_follow_the_providers_fields) {
    Json const values =
        Json::parse(R"([1767225600, 1767225600000, 10000000000, 10000000001, "2026-01-01T00:00:00Z",
                                        "soon", 1.5, null, -5])");
    std::vector<std::optional<std::int64_t>> read;
    for (auto const& value : values)
        read.push_back(read_reset_time(&value));
    // Numbers above 10000000000 count as milliseconds and are divided by 1000 without the
    // remainder, so 10000000001 becomes 10000000, while 10000000000 itself stays as seconds.
    // Negative whole numbers pass unchanged. Fractions, null and text that is no timestamp give
    // nothing.
    EXPECT_EQ(read, (std::vector<std::optional<std::int64_t>>{1767225600, 1767225600, 10000000000, 10000000,
                                                              1767225600, std::nullopt, std::nullopt,
                                                              std::nullopt, -5}));
    // A null pointer stands for a member the reply does not have.
    EXPECT_EQ(read_reset_time(nullptr), std::nullopt);

    Json const rate_limit = Json::parse(R"({"a":{"used_percent":1,"limit_window_seconds":90},
        "b":{"used_percent":1,"limit_window_seconds":1.5}, "c":{"used_percent":"1"}, "d":{"used_percent":2}})");
    // Part minutes are dropped: 90 / 60 gives 1.
    EXPECT_EQ(read_codex_window(rate_limit, "a", std::nullopt)->window_minutes, 1u);
    // A length that is not a whole number counts as 0 and does not cost the window itself.
    EXPECT_EQ(read_codex_window(rate_limit, "b", std::nullopt)->window_minutes, 0u);
    // The percentage, in contrast, is required as a number: the text "1" means no window at all.
    EXPECT_EQ(read_codex_window(rate_limit, "c", std::nullopt), std::nullopt);
    EXPECT_EQ(read_codex_window(rate_limit, "d", "team")->plan_type, "team");
    EXPECT_EQ(read_codex_window(rate_limit, "e", std::nullopt), std::nullopt);
    // Windows of equal length keep their order.
    Json const equal = Json::parse(R"({"rate_limit":{"primary_window":{"used_percent":1},
        "secondary_window":{"used_percent":2}}})");
    // Neither window gives a length, so the two compare equal and the primary one has to stay in
    // front.
    auto const both = read_codex_plan_limits(equal);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].used_percent, 1);
}

TEST(PlanUsage, is_written_with_all_four_members) {
    // Absent errors are written as null and empty lists as [], so a reader finds the same members
    // in each reply.
    EXPECT_EQ(to_compact_json(to_json(PlanUsage{})),
              R"({"claude":[],"codex":[],"claudeError":null,"codexError":null})");
}

} // namespace
} // namespace tamsu
