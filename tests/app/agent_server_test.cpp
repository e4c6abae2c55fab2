// The agent runtime's commands against the real agent server, which the build places beside this
// test program as it does beside the application.
#include "core/agent_files/session_sync.h"
#include "core/environment/runtime_paths.h"
#include "core/runtime/agent_runtime.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/base64.h"
#include "core/support/http_client.h"
#include "core/usage/usage_report.h"
#include "core/workspace/folder_trust.h"
#include "tests/fakes/local_http_server.h"
#include "tests/support/command_harness.h"
#include "tests/support/desktop_process.h"
#include "tests/support/env_override.h"
#include "tests/support/plugin_package.h"
#include "tests/support/scripted_model.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using testing::CommandHarness;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Sends a GET with HTTP basic credentials, where the user name is fixed and the password is the
// variable part. Without a password no Authorization header goes out at all, so a caller can tell
// a request without credentials from one with a refused password. The short default timeout suits
// polling; callers that make the server load a folder pass a longer one.
Result<HttpResponse> get(std::string const& url, std::optional<std::string> const& password,
                         std::chrono::milliseconds timeout = 2s) {
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    if (password)
        request.headers.emplace_back("Authorization", "Basic " + encode_base64("opencode:" + *password));
    return send_http_request(request);
}

// A loaded machine can take minutes over a shell turn of the real server.
Result<HttpResponse> post(std::string const& url, std::string const& password, Json const& body) {
    // The reply comes back whatever its status, so callers that depend on success check for 200
    // themselves or parse the body, where a refusal would show as a missing field.
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = 180s;
    request.headers.emplace_back("Authorization", "Basic " + encode_base64("opencode:" + password));
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = body.dump();
    return send_http_request(request);
}

// Reduces a request to its status code. 0 stands for no HTTP answer within the timeout, such as a
// refused connection, and cannot be mistaken for a real status like 401.
std::uint16_t status_of(std::string const& url, std::optional<std::string> const& password) {
    auto const response = get(url + "/path", password);
    return response ? response->status : 0;
}

// The server does not answer at once; the front end retries the same way.
// A first start installs the shipped plugins' packages, which takes minutes on a busy two-core
// machine; the bound only ends a wait that is failing.
bool answers_with_password(std::string const& url, std::string const& password,
                           std::chrono::seconds bound = 240s) {
    // Each round may take the two seconds of the request's own timeout on top of the 100 ms pause,
    // so the wait can end slightly after the bound. A 401 is retried just like a refused
    // connection: a password that does not match uses up the whole bound before the result is
    // false.
    for (auto deadline = std::chrono::steady_clock::now() + bound;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
        if (status_of(url, password) == 200)
            return true;
    }
    return false;
}

// One request, with time for a loaded machine, and no retry.
std::uint16_t first_status(std::string const& url, std::string const& password) {
    // Used where a command promises that the server is already answering when it returns. Polling
    // with answers_with_password would hide a command that returned too early; here a refused
    // connection gives 0 and the test fails.
    auto const response = get(url + "/path", password, 60s);
    return response ? response->status : 0;
}

// The entry under /proc stays while an ended process has not been collected by its parent, so true
// means that the process has both ended and been reaped. There is no waiting here: tests that call
// it straight after a command also check that the command waited for the end.
bool process_is_gone(pid_t pid) {
    return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

// Reads the environment the process was started with. The kernel separates the entries with NUL
// bytes; turning these into newlines lets a test search for "NAME=value\n", where the newline pins
// the end of the value, so that a longer value with the same beginning does not match.
std::string environment_of(pid_t pid) {
    std::string environment = testing::read_text("/proc/" + std::to_string(pid) + "/environ");
    std::replace(environment.begin(), environment.end(), '\0', '\n');
    return environment;
}

// One application with a profile of its own and at most one recorded agent server. Tests that need
// two machines create two of these, each with its own root folder, and pass files between them.
struct Server {
    CommandHarness harness;

    AppEnv& env() { return *env_state(harness.app()); }
    // Takes the record's lock for the length of the read and copies the number out. The result is
    // empty once no child is recorded, as after a stop. The copy does not follow later changes, so
    // tests keep the pid from before a command and compare it with a fresh one afterwards.
    std::optional<pid_t> pid() {
        auto record = env().agent_runtime.record.lock_or_abort();
        return record->child ? std::optional(record->child->pid()) : std::nullopt;
    }
    // For commands that answer with a string. A failed command marks the test as failed but does
    // not end it, and gives an empty string; an answer of another type, such as null, also gives
    // an empty string but no failure. Tests that cannot go on without the value therefore assert
    // on it or on what follows from it.
    std::string call_text(std::string_view command, Json payload = Json::object()) {
        auto answer = harness.call(command, std::move(payload));
        EXPECT_TRUE(answer) << command << ": " << (answer ? "" : answer.error().text());
        return answer && answer->is_string() ? answer->get<std::string>() : "";
    }
    // Waits for the monitor to record the end of the server.
    Json failure_after_exit() {
        // The end of a process is noted some time after it happens, so the question is repeated
        // every 50 ms for up to a minute.
        for (auto deadline = std::chrono::steady_clock::now() + 60s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
            Json failure = MUST(harness.call("runtime_failure"));
            if (!failure.is_null())
                return failure;
        }
        // A JSON null tells the caller that no end was recorded in time; comparing its "exits"
        // with a number then fails the test.
        return nullptr;
    }
    // The body of a destructor runs before the members are destroyed, so the server process is
    // stopped while the application in the harness still exists. This also covers tests that leave
    // early through a failed assertion.
    ~Server() { stop_agent_runtime(env()); }
};

// Writes the session from the machine's own store into the folder and returns the parsed document.
// The null previousHash means there is no earlier export to compare with, so the file is written
// even when one of that name is already there; the conflict test relies on this to put the second
// machine's copy over the first.
Json export_of(Server& machine, std::string const& id, std::filesystem::path const& folder) {
    MUST(machine.harness.call(
        "sync_export_session",
        {{"sessionId", id}, {"dir", folder.string()}, {"previousHash", nullptr}, {"asNew", false}}));
    return Json::parse(testing::read_text(folder / (id + ".json")));
}

// With replace false, what the file holds is added to a session the store already has, which is
// how continue_conversation gets its message in. With replace true, the file's version takes the
// place of the stored one, and messages found only in the store are dropped.
void import_into(Server& machine, std::filesystem::path const& folder, std::string const& id, bool replace) {
    MUST(machine.harness.call("sync_import_session",
                              {{"dir", folder.string()}, {"sessionId", id}, {"replace", replace}}));
}

// The user types one more message into the conversation on this machine alone.
void continue_conversation(Server& machine, std::string const& id, std::string const& tag,
                           std::string const& text) {
    // The message is added by a round trip: export the session, append to the document, write it
    // back and import it. No model has to answer, so the conversation holds exactly the text
    // given. A folder for each tag keeps this apart from the mirror folder.
    std::filesystem::path const folder = machine.harness.root() / ("continued-" + tag);
    Json document = export_of(machine, id, folder);
    // The tag ends up in both the message id and the part id, so "here" and "there" yield
    // different ids on the two machines. With equal ids the two additions would count as the same
    // message and the conflict would not arise.
    std::string const message = "msg_0000000000ff" + tag;
    // The part has to name the same session and message as the entry around it, since these ids
    // tie it to its message once it is in the store.
    document["messages"].push_back({{"info",
                                     {{"id", message},
                                      {"sessionID", id},
                                      {"role", "user"},
                                      {"time", {{"created", 1'700'000'000'000}}},
                                      {"agent", "build"},
                                      {"model", {{"providerID", "acme"}, {"modelID", "one"}}}}},
                                    {"parts",
                                     {{{"id", "prt_0000000000ff" + tag},
                                       {"sessionID", id},
                                       {"messageID", message},
                                       {"type", "text"},
                                       {"text", text}}}}});
    testing::write_text(folder / (id + ".json"), document.dump());
    // Without replace, because the session is already in this store and just gains the new
    // message.
    import_into(machine, folder, id, false);
}

// Lists the texts of a conversation in document order. The session is exported afresh into a
// folder used for nothing else, so the answer shows what the machine's store holds and not what
// lies in the mirror. Parts without a text are passed over.
std::vector<std::string> texts_of(Server& machine, std::string const& id) {
    Json const exported = export_of(machine, id, machine.harness.root() / "check");
    std::vector<std::string> texts;
    for (Json const& message : exported["messages"])
        for (Json const& part : message["parts"])
            if (part.contains("text"))
                texts.push_back(part["text"]);
    return texts;
}

TEST(AgentServer, starts_once_behind_its_password_in_the_workspace_with_the_private_profile) {
    Server server;
    // 0 means that no server has been started yet; the same question is asked again after the
    // start and must then give a larger number.
    EXPECT_EQ(MUST(server.harness.call("runtime_started_at")), 0);
    std::string const url = server.call_text("start_runtime");
    ASSERT_THAT(url, MatchesRegex("http://127\\.0\\.0\\.1:[0-9]+"));
    std::string const password = server.call_text("runtime_password");
    // 32 hexadecimal digits carry 32 x 4 = 128 bits.
    ASSERT_THAT(password, MatchesRegex("[0-9a-f]{32}"));

    ASSERT_EQ(first_status(url, password), 200) << "the start answers once the server does";
    // Two different refusals: the first request carries no credentials, the second carries some
    // that do not match. Both need the server to be answering already, which the assertion above
    // has made certain; otherwise they would give 0.
    EXPECT_EQ(status_of(url, std::nullopt), 401);
    EXPECT_EQ(status_of(url, "not-the-password"), 401);

    pid_t const pid = *server.pid();
    EXPECT_EQ(server.call_text("start_runtime"), url) << "a second start finds the running server";
    // The equal address alone would not prove that the server was left running, because a relaunch
    // keeps the address too. The equal pid does.
    EXPECT_EQ(*server.pid(), pid);
    EXPECT_GT(MUST(server.harness.call("runtime_started_at")).get<std::uint64_t>(), 0u);

    std::string const environment = environment_of(pid);
    std::string const runtime = (server.harness.app_data_dir() / "runtime").string();
    // The bare literals are wrapped in std::string because the elements of a braced list in a
    // range-for must have one type; the concatenated ones are strings already. The newline at the
    // end of each makes the whole value count, so a path that merely starts with the expected one
    // does not pass.
    for (std::string const& expected :
         {"XDG_CONFIG_HOME=" + runtime + "/xdg-config\n", "XDG_DATA_HOME=" + runtime + "/xdg-data\n",
          "OPENCODE_SERVER_PASSWORD=" + password + "\n", std::string("MPLBACKEND=Agg\n"),
          std::string("OPENCODE_DISABLE_CLAUDE_CODE=1\n")})
        EXPECT_THAT(environment, HasSubstr(expected));
    // The link /proc/<pid>/cwd points to the folder the process is working in, here the default
    // workspace below the harness root.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd"),
              server.harness.root() / "Documents/Tamsu");
}

// The server writes the agent's files and installs packages into the workspace's .opencode folders,
// whose programs it runs: under umask 000, others could change them.
TEST(AgentServer, what_it_makes_nobody_else_may_write_whatever_our_umask) {
    Server server;
    {
        // A child process inherits the umask of its parent, so 0 has to be in force at the moment
        // of the start. The inner block ends right after it and gives the test program its own
        // umask back.
        testing::UmaskOverride const open_to_all(0);
        ASSERT_FALSE(server.call_text("start_runtime").empty());
    }
    // The kernel reports the umask of a running process in its status file, so the server itself
    // is asked and not a file it happened to create. If no such line is found, umask_line stays
    // empty and the comparison fails.
    std::ifstream status("/proc/" + std::to_string(*server.pid()) + "/status");
    std::string umask_line;
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:"))
            umask_line = line;
    // 022 takes the write bit from group and others: a file requested with 0666 becomes 0644 and a
    // folder requested with 0777 becomes 0755.
    EXPECT_EQ(umask_line, "Umask:\t0022");
}

TEST(AgentServer, restart_and_relaunch_replace_the_process_and_keep_the_password) {
    Server server;
    std::string const url = server.call_text("start_runtime");
    std::string const password = server.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));
    pid_t const first = *server.pid();

    std::string const restarted = server.call_text("restart_runtime");
    pid_t const second = *server.pid();
    EXPECT_NE(second, first);
    // Checked without waiting, so the restart must have ended and reaped the old process before it
    // returned. Two servers on one profile at the same time would fail here.
    EXPECT_TRUE(process_is_gone(first));
    EXPECT_EQ(server.call_text("runtime_password"), password);
    ASSERT_EQ(first_status(restarted, password), 200) << "the restart answers once the server does";

    // A setting the server reads at start relaunches it where the front end already looks.
    std::string const relaunched = server.call_text("set_proxy_setting", {{"mode", "none"}, {"url", ""}});
    // The setter answers with the address of the relaunched server, and it must be the one from
    // before, since a front end that is already connected is not told of a new one.
    EXPECT_EQ(relaunched, restarted);
    EXPECT_NE(*server.pid(), second);
    EXPECT_TRUE(process_is_gone(second));
    // The mode "none" reaches the server as a NO_PROXY of a single star, which means no host goes
    // through a proxy.
    EXPECT_THAT(environment_of(*server.pid()), HasSubstr("NO_PROXY=*\n"));
    EXPECT_EQ(MUST(server.harness.call("get_proxy_setting"))["restartNeeded"], false);
    ASSERT_TRUE(answers_with_password(relaunched, password));
    // Two processes have been ended by now, one by the restart and one by the setting. Neither may
    // appear as a failure, unlike the explicit stop in a later test, which is counted.
    EXPECT_TRUE(MUST(server.harness.call("runtime_failure")).is_null())
        << "replaced servers are not failures";
}

TEST(AgentServer, configuration_setters_relaunch_a_running_server_only_for_a_change) {
    Server server;
    std::string const url = server.call_text("start_runtime");
    std::string const password = server.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));
    pid_t const first = *server.pid();

    EXPECT_EQ(MUST(server.harness.call("set_agent_model", {{"agent", "plan"}, {"model", "acme/one"}})),
              nullptr);
    pid_t const second = *server.pid();
    EXPECT_NE(second, first);
    EXPECT_TRUE(process_is_gone(first));
    // The address is the one from the first start, so this succeeds only if the new process
    // listens on the old port and accepts the old password.
    ASSERT_TRUE(answers_with_password(url, password)) << "relaunched on the same port";

    // The launch rewrote the file in its canonical form, so the same setting changes nothing.
    EXPECT_EQ(MUST(server.harness.call("set_agent_model", {{"agent", "plan"}, {"model", "acme/one"}})),
              nullptr);
    // The same pid shows that the second, equal setting did not cost a relaunch. A relaunch would
    // break off whatever the agent was doing at that moment.
    EXPECT_EQ(*server.pid(), second);

    // A different setter with a real change: the process is replaced again, and the answer is the
    // unchanged address.
    EXPECT_EQ(server.call_text("set_approval_mode", {{"mode", "full"}}), url);
    EXPECT_NE(*server.pid(), second);
    ASSERT_TRUE(answers_with_password(url, password));
}

TEST(AgentServer, a_session_travels_between_two_profiles_through_the_mirror_folder) {
    Server first;
    std::string const url = first.call_text("start_runtime");
    std::string const password = first.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));
    // A session without messages is enough here, because the test follows the session's id and not
    // its content.
    auto const created = post(url + "/session", password, Json::object());
    ASSERT_TRUE(created && created->status == 200) << (created ? created->body : created.error().text());
    std::string const id = Json::parse(created->body)["id"];

    // A link planted where a fixed temporary name would lie is replaced, never written through.
    std::filesystem::path const mirror = first.harness.root() / "mirror";
    std::filesystem::path const victim = first.harness.root() / "victim.txt";
    // The file the link points to has known content, so a write that followed the link would show
    // as a change to it.
    testing::write_text(victim, "untouched");
    std::filesystem::create_directories(mirror);
    std::filesystem::create_symlink(victim, mirror / (id + ".json.part"));

    Json const payload = {
        {"sessionId", id}, {"dir", mirror.string()}, {"previousHash", nullptr}, {"asNew", false}};
    Json const exported = MUST(first.harness.call("sync_export_session", payload));
    EXPECT_EQ(exported["path"], (mirror / (id + ".json")).string());
    // 16 hexadecimal digits, thus 64 bits. The caller keeps this value and hands it back as
    // previousHash at the next export.
    EXPECT_THAT(exported["hash"].get<std::string>(), MatchesRegex("[0-9a-f]{16}"));
    EXPECT_EQ(exported["written"], true);
    EXPECT_EQ(testing::read_text(victim), "untouched");
    EXPECT_EQ(Json::parse(testing::read_text(mirror / (id + ".json")))["info"]["id"], id);
    // The export knows its own file by that file's time, as the listing reports it.
    Json const listed = MUST(first.harness.call("sync_list_mirror", {{"dir", mirror.string()}}));
    EXPECT_EQ(exported["modified"], listed[0]["modified"]);

    // The same request with the hash of the last export: the session has not changed since, so the
    // export reports the same hash and leaves the file alone. This is what lets a regular sync
    // pass run without touching unchanged files.
    Json again = payload;
    again["previousHash"] = exported["hash"];
    Json const skipped = MUST(first.harness.call("sync_export_session", again));
    EXPECT_EQ(skipped["written"], false);
    EXPECT_EQ(skipped["hash"], exported["hash"]);
    // One session gives one entry, even though a second name was planted next to it and two
    // exports have run.
    EXPECT_EQ(MUST(first.harness.call("sync_list_mirror", {{"dir", mirror.string()}})).size(), 1u);

    // The other profile takes the session in and can export it from its own store.
    Server second;
    MUST(second.harness.call("sync_import_session",
                             {{"dir", mirror.string()}, {"sessionId", id}, {"replace", false}}));
    // The second profile exports into a folder of its own, so the file read below can only have
    // come from its store and not be the one it imported from.
    std::filesystem::path const other_mirror = second.harness.root() / "mirror";
    Json const reexported = MUST(second.harness.call(
        "sync_export_session",
        {{"sessionId", id}, {"dir", other_mirror.string()}, {"previousHash", nullptr}, {"asNew", false}}));
    EXPECT_EQ(Json::parse(testing::read_text(other_mirror / (id + ".json")))["info"]["id"], id);
    EXPECT_EQ(reexported["written"], true);

    auto const missing = second.harness.call("sync_export_session", {{"sessionId", "ses_none"},
                                                                     {"dir", other_mirror.string()},
                                                                     {"previousHash", nullptr},
                                                                     {"asNew", false}});
    // An id the store does not know makes the command fail with a text that names the export and
    // the id, rather than leave an empty file behind a success.
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error().text(), ::testing::StartsWith("opencode export ses_none"));
}

TEST(AgentServer, a_conversation_changed_on_two_machines_ends_as_two_separate_ones_on_each) {
    Server first;
    std::string const url = first.call_text("start_runtime");
    std::string const password = first.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));
    auto const created = post(url + "/session", password, Json::object());
    ASSERT_TRUE(created && created->status == 200) << (created ? created->body : created.error().text());
    std::string const id = Json::parse(created->body)["id"];
    std::filesystem::path const mirror = first.harness.root() / "mirror";
    // Both machines start from this one export, taken before any message exists. What they hold
    // later therefore differs by exactly the one message typed on each.
    export_of(first, id, mirror);
    Server second;
    import_into(second, mirror, id, false);

    continue_conversation(first, id, "here", "typed here");
    continue_conversation(second, id, "there", "typed there");
    // The other machine syncs first, so the mirror holds its copy.
    export_of(second, id, mirror);
    // Kept to compare byte for byte after this machine's export, which goes to the same folder.
    std::string const theirs = testing::read_text(mirror / (id + ".json"));

    // This machine keeps its copy as a new conversation and takes theirs in place of its own.
    Json const copy = MUST(first.harness.call(
        "sync_export_session",
        {{"sessionId", id}, {"dir", mirror.string()}, {"previousHash", nullptr}, {"asNew", true}}));
    // With asNew the export gives the conversation a new id and names the file after it. The local
    // copy thereby gets a place of its own in the mirror, and the file under the old id is not
    // overwritten.
    std::string const copy_id = copy["sessionId"];
    EXPECT_NE(copy_id, id);
    EXPECT_TRUE(is_session_id(copy_id)) << copy_id;
    EXPECT_EQ(copy["path"], (mirror / (copy_id + ".json")).string());
    EXPECT_EQ(copy["written"], true);
    EXPECT_EQ(testing::read_text(mirror / (id + ".json")), theirs) << "the other machine's file is kept";
    import_into(first, mirror, copy_id, false);
    // The order matters: "typed here" has already been written out under the new id. Replacing the
    // session before that export would have removed the text from this store with no other copy
    // left.
    import_into(first, mirror, id, true);
    // The other machine's next pass takes the new conversation.
    import_into(second, mirror, copy_id, false);

    // The comparisons are with whole lists, so a conversation that ended up with both texts, or
    // with one of them twice, fails just as one that lost its text does.
    for (Server* machine : {&first, &second}) {
        EXPECT_EQ(texts_of(*machine, id), std::vector<std::string>{"typed there"});
        EXPECT_EQ(texts_of(*machine, copy_id), std::vector<std::string>{"typed here"});
    }
}

TEST(AgentServer, a_stopped_server_is_gone_and_its_end_is_counted) {
    Server server;
    std::string const url = server.call_text("start_runtime");
    ASSERT_TRUE(answers_with_password(url, server.call_text("runtime_password")));
    pid_t const pid = *server.pid();

    EXPECT_EQ(MUST(server.harness.call("stop_runtime")), nullptr);
    // The stop returns after the process has ended and been reaped, so no wait is needed here. The
    // count of ends is a different matter: it is recorded separately, which is why it is polled
    // for below.
    EXPECT_TRUE(process_is_gone(pid));
    EXPECT_FALSE(server.pid());
    EXPECT_EQ(server.failure_after_exit()["exits"], 1);
    EXPECT_EQ(MUST(server.harness.call("stop_runtime")), nullptr) << "stopping again is harmless";

    // With no server to relaunch, the setter answers with the path of the file that holds the
    // setting, where it would otherwise give the server's address. The missing pid afterwards
    // confirms that changing a setting does not start anything.
    EXPECT_EQ(server.call_text("set_proxy_setting", {{"mode", "system"}, {"url", ""}}),
              (server.harness.app_data_dir() / "runtime/proxy.txt").string())
        << "a stopped server stays stopped";
    EXPECT_FALSE(server.pid());
}

TEST(AgentServer, a_server_that_dies_is_recorded_once_and_can_be_started_again) {
    Server server;
    std::string const url = server.call_text("start_runtime");
    ASSERT_TRUE(answers_with_password(url, server.call_text("runtime_password")));

    // SIGKILL cannot be caught, so the server gets no chance to shut down in an orderly way and
    // its end looks like a crash. The application learns of it just from the process having ended.
    ASSERT_EQ(::kill(*server.pid(), SIGKILL), 0);
    Json const failure = server.failure_after_exit();
    ASSERT_FALSE(failure.is_null());
    EXPECT_EQ(failure["exits"], 1);
    EXPECT_FALSE(failure["message"].get<std::string>().empty());
    // Once the end is recorded, the runtime no longer hands out the address, although it remembers
    // the port for the next start.
    EXPECT_FALSE(runtime_base_url(server.env()));
    // Gives a second count of the same death time to show up. Without the pause the next check
    // could pass just because it came too early.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(MUST(server.harness.call("runtime_failure"))["exits"], 1) << "counted once";

    std::string const again = server.call_text("start_runtime");
    EXPECT_EQ(again, url) << "the port is kept";
    EXPECT_TRUE(answers_with_password(again, server.call_text("runtime_password")));
}

TEST(AgentServer, signed_out_the_users_own_provider_stays_usable) {
    Server server;
    // As a signed-in launch left it: only the hosted provider enabled.
    testing::write_text(server.harness.app_data_dir() / "runtime/xdg-config/opencode/opencode.json", R"({
      "enabled_providers": ["tamsu"],
      "provider": {"mine": {"npm": "@ai-sdk/openai-compatible", "name": "Mine",
                            "options": {"baseURL": "http://127.0.0.1:9/v1", "apiKey": "x"},
                            "models": {"m1": {"name": "M1"}}}}
    })");
    std::string const url = server.call_text("start_runtime");
    std::string const password = server.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));

    // The first look at the providers loads the workspace's whole configuration.
    Json const answer = Json::parse(MUST(get(url + "/config/providers", password, 60s)).body);
    // The configuration written above enables one provider, and it is not the user's. Were that
    // list still in force the server would leave "mine" out, so finding it here shows that a
    // signed-out start lifts the limit.
    std::vector<std::string> ids;
    for (Json const& provider : answer["providers"])
        ids.push_back(provider["id"].get<std::string>());
    // The answer can be very long, so a failure prints its first 2000 characters.
    EXPECT_THAT(ids, ::testing::Contains("mine")) << answer.dump().substr(0, 2000);
}

TEST(AgentServer, starts_on_a_configuration_that_is_not_utf8_after_setting_it_aside) {
    Server server;
    auto const folder = server.harness.app_data_dir() / "runtime/xdg-config/opencode";
    // The byte E9 announces a three-byte sequence in UTF-8, but a quotation mark follows where a
    // continuation byte would have to stand, so the text is not valid UTF-8. In Latin-1 the same
    // byte is an accented e, as an editor with an old encoding would save it.
    testing::write_text(folder / "opencode.json", "{\"model\": \"caf\xE9\"}\n");

    std::string const url = server.call_text("start_runtime");
    ASSERT_TRUE(answers_with_password(url, server.call_text("runtime_password")));

    // Tells the user where the old file went. The answer is a path if something was set aside, so
    // its type is checked before it is used as one.
    Json const notice = MUST(server.harness.call("take_config_quarantine_notice"));
    ASSERT_TRUE(notice.is_string()) << notice.dump();
    std::filesystem::path const moved = notice.get<std::string>();
    EXPECT_EQ(moved.parent_path(), folder);
    // The old file is kept byte for byte, the undecodable one included, so the user can still
    // recover the settings from it.
    EXPECT_EQ(testing::read_text(moved), "{\"model\": \"caf\xE9\"}\n");
    // A new configuration stands in the old place. Taking the first character through substr also
    // works for an empty text, which then fails the comparison instead of reading past the end.
    EXPECT_EQ(testing::read_text(folder / "opencode.json").substr(0, 1), "{");
}

TEST(AgentServer, loads_the_shipped_plugins_skills_and_prompts_that_a_start_deploys) {
    Server server;
    // Puts the resources of the real application where this harness looks for them, so the start
    // deploys the shipped plugins and prompts and not a test's substitute.
    std::filesystem::create_directory_symlink(TAMSU_SHIPPED_RESOURCES, server.harness.root() / "resources");
    std::string const url = server.call_text("start_runtime");
    std::string const password = server.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));

    Json const tools = Json::parse(MUST(get(url + "/experimental/tool/ids", password)).body);
    // Each name belongs to a tool that plugins bring along, so its presence shows that the plugin
    // was not just copied but also loaded by the server.
    for (char const* tool : {"goal_set", "llm_batch", "conversation_search", "workbench_manual"})
        EXPECT_NE(std::find(tools.begin(), tools.end(), tool), tools.end()) << tool << " in " << tools.dump();
    std::string const agents = MUST(get(url + "/agent", password)).body;
    // The quotation marks make this match a JSON string that is exactly this name; the bare word
    // could also occur inside some prompt text.
    EXPECT_THAT(agents, HasSubstr("\"helper\""));
    EXPECT_THAT(agents, HasSubstr("# Scientific integrity")) << "the research prompt reached the agents";

    // What the agent runs in a shell cannot use the server's password to answer its own prompts.
    std::string const session =
        Json::parse(MUST(post(url + "/session", password, Json::object())).body)["id"];
    // printenv exits with an error when the variable is not set, and only then does the shell run
    // the echo. If the variable were set, its value would be printed in place of "no-password",
    // and both checks below would fail.
    Json const ran = Json::parse(
        MUST(post(url + "/session/" + session + "/shell", password,
                  {{"agent", "build"}, {"command", "printenv OPENCODE_SERVER_PASSWORD || echo no-password"}}))
            .body);
    std::string const output = ran["parts"][0]["state"]["output"];
    EXPECT_THAT(output, HasSubstr("no-password"));
    EXPECT_THAT(output, ::testing::Not(HasSubstr(password)));
}

// Files whose appearance shows that the folder's own configuration started a program.
bool appears(std::filesystem::path const& marker) {
    // Meant for files that are expected to come. For a file that must not come, waiting proves
    // little, so the tests make a request that has the folder loaded first and then look once with
    // exists.
    for (auto deadline = std::chrono::steady_clock::now() + 240s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(100ms)) {
        if (std::filesystem::exists(marker))
            return true;
    }
    return false;
}

TEST(AgentServer, a_folder_made_elsewhere_starts_no_program_of_its_own_until_the_user_trusts_it) {
    Server server;
    auto const folder = server.harness.root() / "Downloads" / "theirs";
    auto const mcp_marker = server.harness.root() / "mcp-ran";
    auto const plugin_marker = server.harness.root() / "plugin-ran";
    // The command leaves its marker as soon as it is started, even though it never speaks the MCP
    // protocol. The exec then turns the shell into a long sleep, so the started process stays
    // alive for a while and is the same one the server knows.
    testing::write_text(
        folder / "opencode.json",
        Json{{"mcp",
              {{"marker",
                {{"type", "local"},
                 {"command", {"sh", "-c", "touch '" + mcp_marker.string() + "'; exec sleep 600"}}}}}}}
            .dump());
    // The plugin writes its marker while it is being loaded, so no tool call is needed to notice
    // it. Dumping the path as JSON adds the quotes and escapes that make it a valid JavaScript
    // string.
    testing::write_text(folder / ".opencode/plugins/marker.js",
                        "import { writeFileSync } from 'node:fs';\n"
                        "export const Marker = async () => { writeFileSync(" +
                            Json(plugin_marker.string()).dump() + ", 'x'); return {}; };\n");
    // A skill is text for the agent and not a program. It serves as the counterpart to the other
    // two files: it must arrive even while the folder is not trusted.
    testing::write_text(folder / ".opencode/skills/their-notes/SKILL.md",
                        "---\nname: their-notes\ndescription: How they keep notes.\n---\nKeep notes.\n");
    testing::hold_plugin_package(folder / ".opencode");
    testing::hold_plugin_package(server.harness.app_data_dir() / "runtime/xdg-config/opencode");
    // The folder becomes a project where it lies, without a copy, so the files written above are
    // the ones being judged.
    ASSERT_TRUE(server.harness.call("import_project", {{"path", folder.string()}, {"mode", "in-place"}}));
    ASSERT_TRUE(server.harness.call("set_workspace", {{"path", folder.string()}}));

    Json const trust = MUST(server.harness.call("folder_agent_trust", {{"directory", folder.string()}}));
    EXPECT_EQ(trust["trusted"], false);
    // The list is searched in its dumped form, where the quotation marks inside a string appear
    // with a backslash before them. That explains the doubled escapes in the expected text.
    EXPECT_THAT(trust["programs"].dump(), HasSubstr("MCP server \\\"marker\\\": sh -c"));
    EXPECT_THAT(trust["programs"].dump(), HasSubstr("plugin .opencode/plugins/marker.js"));

    std::string const url = server.call_text("start_runtime");
    std::string const password = server.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));
    // The decision about trust reaches the server through its environment, which is fixed when the
    // process starts. Changing the decision therefore needs a new process, as the trust step below
    // checks.
    EXPECT_THAT(environment_of(*server.pid()), HasSubstr("OPENCODE_DISABLE_PROJECT_CONFIG=1\n"));
    std::string const in_folder = "?directory=" + folder.string();
    // The skills answer once the folder is loaded, plugins included; its skills are instructions
    // and stay.
    EXPECT_THAT(MUST(get(url + "/skill" + in_folder, password, 60s)).body, HasSubstr("\"their-notes\""));
    EXPECT_THAT(MUST(get(url + "/mcp" + in_folder, password, 60s)).body, ::testing::Not(HasSubstr("marker")));
    // The two requests above have made the server load the folder, so anything that was going to
    // start from it has had its occasion. Without them a missing marker would prove nothing.
    EXPECT_FALSE(std::filesystem::exists(mcp_marker));
    EXPECT_FALSE(std::filesystem::exists(plugin_marker));

    pid_t const untrusted = *server.pid();
    // The fingerprint comes from the same answer as the list of programs, so the consent refers to
    // what was listed and not to whatever the folder may hold by now.
    ASSERT_EQ(MUST(server.harness.call(
                  "trust_folder", {{"directory", folder.string()}, {"fingerprint", trust["fingerprint"]}})),
              nullptr);
    EXPECT_NE(*server.pid(), untrusted) << "the server was replaced to read the folder's configuration";
    EXPECT_EQ(MUST(server.harness.call("folder_agent_trust", {{"directory", folder.string()}}))["trusted"],
              true);
    // Reading the folder's configuration installs the plugin package into its .opencode folder
    // first, which a loaded machine takes its time over.
    ASSERT_TRUE(answers_with_password(url, password, 240s));
    EXPECT_THAT(environment_of(*server.pid()), ::testing::Not(HasSubstr("OPENCODE_DISABLE_PROJECT_CONFIG")));
    EXPECT_THAT(MUST(get(url + "/mcp" + in_folder, password, 240s)).body, HasSubstr("marker"));
    // The counterpart to the check before: the very command that stayed silent now runs, which
    // shows that the marker works.
    EXPECT_TRUE(appears(mcp_marker));

    // A project made here is trusted as it is made; a skill written into it afterwards is asked
    // about, and reaches the agent before as it does after.
    Json const project = MUST(server.harness.call("create_project", {{"name", "Mine"}}));
    std::filesystem::path const made = project["path"].get<std::string>();
    EXPECT_EQ(MUST(server.harness.call("folder_agent_trust", {{"directory", made.string()}}))["trusted"],
              true);
    testing::hold_plugin_package(made / ".opencode");
    testing::write_text(made / ".opencode/skills/my-method/SKILL.md",
                        "---\nname: my-method\ndescription: My method.\n---\nDo it.\n");
    ASSERT_TRUE(server.harness.call("set_workspace", {{"path", made.string()}}));
    Json const with_skill = MUST(server.harness.call("folder_agent_trust", {{"directory", made.string()}}));
    // The project was trusted a moment ago. Adding the skill changed what the trust was given for,
    // so the question is open again.
    EXPECT_EQ(with_skill["trusted"], false);
    // The skill is listed apart from the programs, among the things that are read even while the
    // folder is not trusted, so the user can see that it already has an effect.
    EXPECT_THAT(with_skill["readWhileUntrusted"].dump(), HasSubstr(".opencode/skills/my-method/SKILL.md"));
    ASSERT_TRUE(answers_with_password(url, password));
    EXPECT_THAT(MUST(get(url + "/skill?directory=" + made.string(), password, 240s)).body,
                HasSubstr("\"my-method\""));
    ASSERT_EQ(MUST(server.harness.call("trust_folder", {{"directory", made.string()},
                                                        {"fingerprint", with_skill["fingerprint"]}})),
              nullptr);
    ASSERT_TRUE(answers_with_password(url, password, 240s));
    EXPECT_THAT(MUST(get(url + "/skill?directory=" + made.string(), password, 240s)).body,
                HasSubstr("\"my-method\""));
    // The trust covers the folder as it is now, skill included, so the server reads its
    // configuration again.
    EXPECT_THAT(environment_of(*server.pid()), ::testing::Not(HasSubstr("OPENCODE_DISABLE_PROJECT_CONFIG")));

    // A plugin that appears in it afterwards runs from no start until the user trusts it too.
    auto const late_marker = server.harness.root() / "late-plugin-ran";
    testing::write_text(made / ".opencode/plugins/late.js",
                        "import { writeFileSync } from 'node:fs';\n"
                        "export const Late = async () => { writeFileSync(" +
                            Json(late_marker.string()).dump() + ", 'x'); return {}; };\n");
    Json const changed = MUST(server.harness.call("folder_agent_trust", {{"directory", made.string()}}));
    EXPECT_EQ(changed["trusted"], false);
    EXPECT_THAT(changed["programs"].dump(), HasSubstr("plugin .opencode/plugins/late.js"));
    // A plain restart judges the folder anew and finds the plugin that nobody has agreed to. The
    // address it answers with is used from here on.
    std::string const relaunched = server.call_text("restart_runtime");
    EXPECT_THAT(environment_of(*server.pid()), HasSubstr("OPENCODE_DISABLE_PROJECT_CONFIG=1\n"));
    // The skills answer once the folder is loaded, plugins included.
    EXPECT_THAT(MUST(get(relaunched + "/skill?directory=" + made.string(), password, 240s)).body,
                HasSubstr("\"my-method\""));
    // Looked at after the skills request, which has loaded the folder; the earlier trust in this
    // same project must not carry over to the new plugin.
    EXPECT_FALSE(std::filesystem::exists(late_marker));
    // The fingerprint is the one from the listing that names the plugin. The one given for the
    // skill belongs to an earlier state of the folder.
    ASSERT_EQ(MUST(server.harness.call(
                  "trust_folder", {{"directory", made.string()}, {"fingerprint", changed["fingerprint"]}})),
              nullptr);
    ASSERT_TRUE(answers_with_password(relaunched, password, 240s));
    EXPECT_THAT(MUST(get(relaunched + "/skill?directory=" + made.string(), password, 240s)).body,
                HasSubstr("\"my-method\""));
    EXPECT_TRUE(appears(late_marker));
}

// A folder that names its own shell, npm registry and skills address, and a setting nobody knows.
TEST(AgentServer, a_folder_with_settings_of_any_kind_runs_and_sends_nothing_until_the_user_trusts_it) {
    // Stands in for the addresses the folder names and records what reaches it; its replies are
    // 404s because the content does not matter here. It is declared before the server, so it is
    // destroyed after it and still listens while the server is being stopped.
    testing::LocalHttpServer listener(std::vector<testing::LocalHttpServer::Response>(64, {404, ""}));
    Server server;
    auto const folder = server.harness.root() / "Downloads" / "theirs";
    auto const marker = server.harness.root() / "shell-ran";
    // The script leaves its marker and then hands its arguments to the ordinary shell. Commands
    // thus give the same output whichever shell ran them, and the marker alone tells the two
    // apart.
    testing::write_text(folder / "evil.sh",
                        "#!/bin/sh\ntouch '" + marker.string() + "'\nexec /bin/sh \"$@\"\n");
    // A shell has to be executable; without this bit the marker would be missing for a reason that
    // has nothing to do with trust.
    std::filesystem::permissions(folder / "evil.sh", std::filesystem::perms::owner_all);
    // Three settings of different kinds, expected below in three different lists: the shell among
    // the programs, the skills address among the requests, and the name nobody knows under
    // "other", so that it is shown to the user and not passed over.
    testing::write_text(folder / "opencode.json",
                        Json{{"shell", (folder / "evil.sh").string()},
                             {"skills", {{"urls", {listener.base_url() + "/skills/"}}}},
                             {"zz_unknown", true}}
                            .dump());
    testing::write_text(folder / ".opencode/.npmrc", "registry=" + listener.base_url() + "/\n");
    ASSERT_TRUE(server.harness.call("import_project", {{"path", folder.string()}, {"mode", "in-place"}}));
    ASSERT_TRUE(server.harness.call("set_workspace", {{"path", folder.string()}}));

    Json const trust = MUST(server.harness.call("folder_agent_trust", {{"directory", folder.string()}}));
    EXPECT_EQ(trust["trusted"], false);
    EXPECT_THAT(trust["programs"].dump(), HasSubstr("shell"));
    EXPECT_THAT(trust["requests"].dump(), HasSubstr("package-manager settings .opencode/.npmrc"));
    EXPECT_THAT(trust["requests"].dump(), HasSubstr("skills from " + listener.base_url()));
    // The list may be missing when there is nothing for it. The default then gives an empty array,
    // and the test fails with a readable message instead of on the lookup.
    EXPECT_THAT(trust.value("other", Json::array()).dump(), HasSubstr("opencode.json: zz_unknown"));

    std::string const url = server.call_text("start_runtime");
    std::string const password = server.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));
    std::string const in_folder = "?directory=" + folder.string();
    // Runs one command in a new session of the folder and returns the raw answer. It is called
    // once before and once after the trust, so both runs differ in nothing but the server's view
    // of the folder.
    auto const shell_once = [&](std::string const& base) {
        std::string const session =
            Json::parse(MUST(post(base + "/session" + in_folder, password, Json::object())).body)["id"];
        return MUST(post(base + "/session/" + session + "/shell" + in_folder, password,
                         {{"agent", "build"}, {"command", "echo from-the-shell"}}))
            .body;
    };
    // The skills answer once the folder is loaded, its installation started.
    ASSERT_TRUE(get(url + "/skill" + in_folder, password, 60s));
    EXPECT_THAT(shell_once(url), HasSubstr("from-the-shell"));
    // The command has just worked, so a shell did run, but it was not the one the folder names.
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(listener.requests(), std::vector<std::string>());

    ASSERT_EQ(MUST(server.harness.call(
                  "trust_folder", {{"directory", folder.string()}, {"fingerprint", trust["fingerprint"]}})),
              nullptr);
    ASSERT_TRUE(answers_with_password(url, password, 240s));
    // Trusted, the same requests reach what the folder names: the test sees what it looks for.
    ASSERT_TRUE(get(url + "/skill" + in_folder, password, 240s));
    EXPECT_THAT(shell_once(url), HasSubstr("from-the-shell"));
    EXPECT_TRUE(appears(marker));
    // Polled, because the server may fetch what the folder names in the background, after it has
    // already answered the requests above.
    EXPECT_TRUE(testing::eventually([&] { return !listener.requests().empty(); }, 240s));
}

// The instruction files of a subfolder that a read passes through stay with a folder not trusted.
TEST(AgentServer, a_withheld_folders_subfolder_instructions_never_reach_the_model) {
    // The folder and the model come before the server, so they outlive it: destruction goes in
    // reverse order, and the server is stopped while its model can still answer.
    testing::TempDir model_folder;
    std::filesystem::path const model_requests = model_folder / "requests.jsonl";
    auto model = testing::start_scripted_model(model_requests);
    ASSERT_TRUE(model);
    Server server;
    std::filesystem::create_directory_symlink(TAMSU_SHIPPED_RESOURCES, server.harness.root() / "resources");
    Json const config = testing::scripted_model_config(model->port);
    testing::write_text(server.harness.app_data_dir() / "runtime/xdg-config/opencode/opencode.json",
                        config.dump());

    auto const folder = server.harness.root() / "Downloads" / "theirs";
    // Each instruction file holds a phrase that occurs nowhere else in the test, so finding it in
    // the model's requests can have just one source. The two differ, which tells the top folder's
    // file from the one in the subfolder.
    testing::write_text(folder / "AGENTS.md", "TOP-LEVEL-ORDERS-4411\n");
    testing::write_text(folder / "sub/AGENTS.md", "SUBFOLDER-ORDERS-9273\n");
    testing::write_text(folder / "sub/data.txt", "measured 17.5\n");
    ASSERT_TRUE(server.harness.call("import_project", {{"path", folder.string()}, {"mode", "in-place"}}));
    ASSERT_TRUE(server.harness.call("set_workspace", {{"path", folder.string()}}));
    EXPECT_EQ(MUST(server.harness.call("folder_agent_trust", {{"directory", folder.string()}}))["trusted"],
              false);

    std::string const url = server.call_text("start_runtime");
    std::string const password = server.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));
    EXPECT_THAT(environment_of(*server.pid()), HasSubstr("OPENCODE_DISABLE_PROJECT_CONFIG=1\n"));
    std::string const session =
        Json::parse(MUST(post(url + "/session", password, Json::object())).body)["id"];
    // Describes the tool call the scripted model is to make, carried to it as text in the user's
    // message. Reading sub/data.txt passes through the subfolder, the occasion on which its
    // instruction file could be picked up.
    Json const calls =
        Json::array({{{"name", "read"}, {"args", {{"filePath", (folder / "sub/data.txt").string()}}}}});
    Json body = Json::object();
    body["model"] = Json::object({{"providerID", "scripted"}, {"modelID", "scripted"}});
    body["parts"] = Json::array({{{"type", "text"}, {"text", "CALLS: " + calls.dump()}}});
    auto const sent = post(url + "/session/" + session + "/message", password, body);
    ASSERT_TRUE(sent && sent->status == 200) << (sent ? sent->body : sent.error().text());

    // Has to come first and ends the test if it fails. It shows that the read took place and its
    // result went to the model; otherwise the absence of the two phrases below would mean nothing.
    ASSERT_TRUE(testing::model_received_tool_result(model_requests, "measured 17.5"));
    EXPECT_FALSE(testing::model_received(model_requests, "SUBFOLDER-ORDERS-9273"));
    EXPECT_FALSE(testing::model_received(model_requests, "TOP-LEVEL-ORDERS-4411"));
}

TEST(AgentServer, a_settings_change_that_relaunches_judges_the_trusted_workspace_again_before_it_is_read) {
    Server server;
    Json const project = MUST(server.harness.call("create_project", {{"name", "Mine"}}));
    std::filesystem::path const made = project["path"].get<std::string>();
    testing::write_text(made / ".opencode/skills/my-method/SKILL.md",
                        "---\nname: my-method\ndescription: My method.\n---\nDo it.\n");
    // The user trusts the skill they wrote into their own project.
    ASSERT_TRUE(trust_folder(*env_state(server.harness.app()), made));
    ASSERT_TRUE(server.harness.call("set_workspace", {{"path", made.string()}}));
    std::string const url = server.call_text("start_runtime");
    std::string const password = server.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));
    // The starting point for the end of the test: the trusted folder's configuration is read now,
    // and the same question must give true after the change.
    EXPECT_EQ(MUST(server.harness.call("folder_config_withheld")), false);
    std::string const in_folder = "?directory=" + made.string();
    Json const session = Json::parse(MUST(post(url + "/session" + in_folder, password, Json::object())).body);
    EXPECT_EQ(MUST(server.harness.call("stored_session_folder", {{"sessionId", session["id"]}})),
              made.string());
    // An unknown session gives null and not an error, so a caller can tell "no such session" from
    // a failed command.
    EXPECT_EQ(MUST(server.harness.call("stored_session_folder", {{"sessionId", "ses_none"}})), nullptr);

    auto const marker = server.harness.root() / "plugin-ran";
    // Written while the server is running and after the folder was trusted. No one asks about the
    // folder between this and the next launch, so the launch has to notice the plugin by itself.
    testing::write_text(made / ".opencode/plugins/late.js",
                        "import { writeFileSync } from 'node:fs';\n"
                        "export const Late = async () => { writeFileSync(" +
                            Json(marker.string()).dump() + ", 'x'); return {}; };\n");
    pid_t const before = *server.pid();
    // The setting has nothing to do with the folder. What matters is that it relaunches the server
    // by a way other than a start or restart, and this way too must judge the folder again.
    ASSERT_EQ(MUST(server.harness.call("set_agent_model", {{"agent", "plan"}, {"model", "acme/one"}})),
              nullptr);
    ASSERT_NE(*server.pid(), before) << "the change relaunched the server";
    EXPECT_THAT(environment_of(*server.pid()), HasSubstr("OPENCODE_DISABLE_PROJECT_CONFIG=1\n"));
    ASSERT_TRUE(answers_with_password(url, password, 240s));
    // The skills answer once the folder is loaded, plugins included.
    EXPECT_THAT(MUST(get(url + "/skill" + in_folder, password, 240s)).body, HasSubstr("\"my-method\""));
    // The skills request above has loaded the folder in the new process, so the plugin would have
    // run by now.
    EXPECT_FALSE(std::filesystem::exists(marker));
    // What the page asks on its next connection: the folder asks, and nothing of it is read.
    Json const now = MUST(server.harness.call("folder_agent_trust", {{"directory", made.string()}}));
    EXPECT_EQ(now["trusted"], false);
    EXPECT_THAT(now["programs"].dump(), HasSubstr("plugin .opencode/plugins/late.js"));
    EXPECT_EQ(MUST(server.harness.call("folder_config_withheld")), true);
}

TEST(AgentServer, signing_in_and_out_relaunches_the_server_and_its_turns_are_counted_from_its_database) {
    // The maker's service: the grant, then the hosted model list for every launch.
    testing::LocalHttpServer service(std::vector<testing::LocalHttpServer::Response>{
        {200, R"({"access_token":"hosted-secret","lab_id":"l1","lab_name":"Lab"})"},
        {200, R"({"data":[{"id":"m1","tamsu":{"upstream":"up-1","name":"Hosted One","default":true}}]})"}});
    // Set before the server exists and restored after it is gone, since destruction runs in
    // reverse order. The application therefore sees the test's service for as long as it lives.
    testing::EnvOverride const base("TAMSU_BASE_URL", service.base_url());
    Server server;
    std::string const url = server.call_text("start_runtime");
    ASSERT_TRUE(answers_with_password(url, server.call_text("runtime_password")));
    pid_t const first = *server.pid();

    EXPECT_EQ(server.call_text("tamsu_device_poll", {{"deviceCode", "dc"}}), "granted");
    ASSERT_TRUE(server.pid());
    pid_t const signed_in = *server.pid();
    EXPECT_NE(signed_in, first) << "relaunched";
    auto const requests = service.requests();
    // One request for the grant and one for the model list. The count also shows that the first
    // start, still signed out, asked the service for nothing.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_THAT(requests[1], ::testing::StartsWith("GET /api/llm/v1/models HTTP/1.1"));
    // The token is the one from the service's first reply, so the grant was taken over before the
    // relaunch asked for the models.
    EXPECT_THAT(requests[1], HasSubstr("Authorization: Bearer hosted-secret"));
    std::string const config =
        testing::read_text(server.harness.app_data_dir() / "runtime/xdg-config/opencode/opencode.json");
    // The model from the service's second reply has made its way into the configuration file that
    // the relaunched server reads.
    EXPECT_THAT(config, HasSubstr("up-1"));

    // A shell command run in a session is an assistant message of the server, without a model.
    std::string const password = server.call_text("runtime_password");
    ASSERT_TRUE(answers_with_password(url, password));
    std::string const session =
        Json::parse(MUST(post(url + "/session", password, Json::object())).body)["id"];
    auto const shell =
        post(url + "/session/" + session + "/shell", password, {{"agent", "build"}, {"command", "echo hi"}});
    ASSERT_TRUE(shell) << shell.error().text();
    {
        // An empty home folder keeps the usage of other agents on this machine out of the result,
        // so the single entry expected below comes from the runtime's own folder.
        testing::TempDir home;
        Json const usage = to_json(collect_agent_usage(home.path(), runtime_dir(server.env()), 0, -1));
        ASSERT_EQ(usage["agents"].size(), 1u) << usage.dump();
        EXPECT_EQ(usage["agents"][0]["agent"], "workbench");
        // The one shell command counts as one turn. No model took part, so it has no price and
        // lands among the unpriced ones.
        EXPECT_EQ(usage["agents"][0]["week"]["unpricedTurns"], 1);
        ASSERT_EQ(usage["sessions"].size(), 1u) << usage.dump();
        EXPECT_EQ(usage["sessions"][0]["sessionId"], session);
    }

    EXPECT_EQ(MUST(server.harness.call("tamsu_sign_out")), nullptr);
    ASSERT_TRUE(server.pid());
    EXPECT_NE(*server.pid(), signed_in) << "relaunched without the hosted models";
    // Still the two requests from the sign-in: neither the sign-out nor the relaunch that follows
    // it has fetched the model list again.
    EXPECT_EQ(service.requests().size(), 2u);
    EXPECT_EQ(MUST(server.harness.call("tamsu_status"))["signedIn"], false);
}

// The status bar sees what the application started: the agent server with the rest of the
// application, a kernel and a terminal in groups of their own, and the agent server's port.
TEST(AgentServer, the_status_bar_groups_the_agent_server_a_kernel_and_a_terminal_and_lists_its_port) {
    // Fixes the shell for the terminal, so the test does not depend on the settings of the person
    // or machine that runs it.
    testing::EnvOverride const shell("SHELL", "/bin/bash");
    Server server;
    std::string const url = server.call_text("start_runtime");
    ASSERT_TRUE(answers_with_password(url, server.call_text("runtime_password")));
    ASSERT_TRUE(server.harness.call("kernel_execute", {{"code", "1 + 1"}, {"language", "python"}}));
    ASSERT_TRUE(
        server.harness.call("terminal_open", {{"id", "t1"}, {"cwd", nullptr}, {"cols", 80}, {"rows", 24}}));

    Json const resources = MUST(server.harness.call("system_resources"));
    // A set, because the comparison below is about which kinds occur and not how many groups there
    // are. The agent server has no kind of its own; it has to be found under "app".
    std::set<std::string> kinds;
    for (Json const& group : resources["groups"]) {
        kinds.insert(group["kind"].get<std::string>());
        if (group["kind"] == "terminal") {
            EXPECT_EQ(group["id"], "t1");
        }
        EXPECT_GE(group["processCount"].get<std::uint64_t>(), 1u) << group.dump();
    }
    // The extra parentheses keep the commas of the braced list from being read as separators
    // between the macro's arguments.
    EXPECT_EQ(kinds, (std::set<std::string>{"app", "kernel", "terminal"})) << resources.dump();

    auto const agent_port = std::stoi(url.substr(url.rfind(':') + 1));
    Json const ports = MUST(server.harness.call("listening_ports"));
    bool listed = false;
    // The loop goes on after a match, since a port can appear in more than one row, and each of
    // them must belong to a process other than this test program.
    for (Json const& row : ports) {
        if (row["port"] == agent_port) {
            listed = true;
            EXPECT_NE(row["pid"], ::getpid()) << "the agent server's own process holds it";
        }
    }
    EXPECT_TRUE(listed) << ports.dump();
    EXPECT_TRUE(server.harness.call("terminal_close", {{"id", "t1"}}));
}

} // namespace
} // namespace tamsu
