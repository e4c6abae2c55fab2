/*
 * Checks how the dispatcher turns a command name and a JSON payload into a call, and how answers
 * and failures come back. The first tests use the application's own command table and compare
 * exact error texts, since callers see those texts. The later ones build dispatchers over small
 * tables of probe commands to show what differs between `Task` and `InPlace` execution, what a
 * throwing body leads to and how declared states reach a body. A table passed to the harness is
 * used for that call alone.
 */
#include "app/commands/dispatcher.h"
#include "core/gateway/gateway_state.h"
#include "tests/support/command_harness.h"

#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using testing::CommandHarness;

// The prefix keeps an accepted payload from ever matching an expected error text.
std::string rejection(Result<Json> const& answer) {
    return answer ? "answered " + to_compact_json(*answer) : answer.error().text();
}

TEST(Dispatcher, decodes_arguments_by_their_declared_types) {
    CommandHarness harness;
    struct Case {
        char const* command;
        Json payload;
        std::string answer; // the error text, or what reaching the body answers
    };
    // Arguments are decoded in their declared order and the first bad one is reported: with `id`
    // missing and `cols` a string, the error names `id`. A u16 ends at 65535, so 70000, 65536 and
    // -1 are invalid values, while 1.5 is an invalid type. Unknown keys are ignored, as the row
    // with `extra` shows. An array is read as a struct's fields by position, so ten elements are
    // too many for nine fields.
    Case const cases[] = {
        {"terminal_resize",
         {{"id", "t1"}, {"cols", 70000}, {"rows", 24}},
         "invalid args `cols` for command `terminal_resize`: invalid value: integer `70000`, expected u16"},
        {"terminal_resize",
         {{"id", "t1"}, {"cols", -1}, {"rows", 24}},
         "invalid args `cols` for command `terminal_resize`: invalid value: integer `-1`, expected u16"},
        {"terminal_resize",
         {{"id", "t1"}, {"cols", 80}},
         "invalid args `rows` for command `terminal_resize`: command terminal_resize missing required key "
         "rows"},
        {"terminal_resize",
         {{"cols", "80"}, {"rows", 24}},
         "invalid args `id` for command `terminal_resize`: command terminal_resize missing required key id"},
        {"terminal_resize",
         {{"id", nullptr}, {"cols", 80}, {"rows", 24}},
         "invalid args `id` for command `terminal_resize`: invalid type: null, expected a string"},
        {"terminal_resize",
         {{"id", "t1"}, {"cols", 1.5}, {"rows", 24}},
         "invalid args `cols` for command `terminal_resize`: invalid type: floating point `1.5`, expected "
         "u16"},
        {"terminal_resize", {{"id", "t1"}, {"cols", 80}, {"rows", 24}, {"extra", true}}, "answered null"},
        {"set_gateway_config",
         {{"enabled", false}, {"lan", false}, {"mode", "full"}, {"port", nullptr}},
         R"(answered {"enabled":false,"lan":false,"mode":"full","running":false,"port":null,)"
         R"("configuredPort":null,"movedFrom":null,"loopbackUrl":null,"lanUrl":null,"token":"","settingsDamaged":false})"},
        {"set_gateway_config",
         {{"enabled", true}, {"lan", false}, {"mode", "x"}, {"port", 65536}},
         "invalid args `port` for command `set_gateway_config`: invalid value: integer `65536`, expected "
         "u16"},
        {"set_gateway_config",
         {{"enabled", "yes"}, {"lan", false}, {"mode", "x"}},
         "invalid args `enabled` for command `set_gateway_config`: invalid type: string \"yes\", expected a "
         "boolean"},
        {"record_run",
         {{"command", "make"}, {"status", "ok"}, {"startedAt", -5}},
         "invalid args `startedAt` for command `record_run`: invalid value: integer `-5`, expected u64"},
        {"agent_usage",
         {{"todayStartMs", 1.5}, {"weekStartMs", -1}},
         "invalid args `todayStartMs` for command `agent_usage`: invalid type: floating point `1.5`, "
         "expected "
         "i64"},
        {"artifact_compare_cmd",
         {{"workspace", "w"}, {"path", "p"}, {"version", -1}},
         "invalid args `version` for command `artifact_compare_cmd`: invalid value: integer `-1`, expected "
         "u32"},
        {"add_paths_to_workspace",
         {{"paths", {"a", 1}}},
         "invalid args `paths` for command `add_paths_to_workspace`: invalid type: integer `1`, expected a "
         "string"},
        {"query_runs_cmd",
         {{"query",
           Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 2})}},
         "invalid args `query` for command `query_runs_cmd`: invalid length 10, expected struct RunQuery "
         "with 9 "
         "elements"},
        {"query_artifacts_cmd",
         {{"query", "all"}},
         "invalid args `query` for command `query_artifacts_cmd`: invalid type: string \"all\", expected "
         "struct "
         "ArtifactQuery"},
        {"kernel_reset", {{"language", nullptr}, {"notebook", nullptr}}, "answered null"},
        // A payload that is not an object has no members.
        {"log_debug", Json::array({"hello"}),
         "invalid args `message` for command `log_debug`: command log_debug missing required key message"},
        {"list_notebooks", Json::array(), "answered []"},
    };
    // Goes through the harness's usual table, and a failed row prints its command and payload.
    for (auto const& [command, payload, answer] : cases)
        EXPECT_EQ(rejection(harness.call(command, payload)), answer)
            << command << " " << to_compact_json(payload);

    // A null optional number reaches the body as absent: without a start a run has no duration.
    auto const recorded = harness.call(
        "record_run", {{"command", "make"}, {"status", "ok"}, {"startedAt", nullptr}, {"endedAt", 5}});
    ASSERT_TRUE(recorded) << recorded.error().text();
    // Had the null been read as 0, an end of 5 would have given a duration of 5.
    EXPECT_FALSE(recorded->contains("wallMs"));
}

TEST(Dispatcher, a_raw_bytes_payload_has_no_arguments) {
    CommandHarness harness;
    // The payload is marked as raw bytes, and the error says so instead of calling the key
    // missing, though the object is empty either way.
    auto answer = harness.call_async("log_debug", Payload{Json::object(), /*raw_bytes=*/true}).get();
    EXPECT_EQ(rejection(answer),
              "invalid args `message` for command `log_debug`: command log_debug expected a value "
              "for key message but the IPC call used a bytes payload");
    // A command that takes no arguments is not disturbed by a bytes payload.
    EXPECT_EQ(rejection(harness.call_async("runtime_started_at", Payload{Json::object(), true}).get()),
              "answered 0");
}

TEST(Dispatcher, names_match_exactly) {
    CommandHarness harness;
    // A different case, a trailing space, a prefix, a shortened name and an empty one all fail,
    // although each is close to a real command. The name is quoted back unchanged, so the empty
    // one leaves two spaces in the text.
    for (char const* name : {"Log_debug", "log_debug ", "plugin:log_debug", "log", ""})
        EXPECT_EQ(rejection(harness.call(name, {{"message", "x"}})),
                  "Command " + std::string(name) + " not found");
}

TEST(Dispatcher, log_debug_writes_the_message_as_it_comes) {
    CommandHarness harness;
    auto answer = harness.call("log_debug", {{"message", "first\nsecond"}});
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ(*answer, nullptr);
    std::string const log = testing::read_text(harness.app_data_dir() / "debug.log");
    // The match covers the whole log: one entry of digits, a space and the message. The line break
    // inside the message is written as it is, so one entry can span several lines.
    EXPECT_TRUE(std::regex_match(log, std::regex("[0-9]+ first\nsecond\n"))) << log;
}

TEST(Dispatcher, runtime_start_time_is_zero_before_any_launch) {
    CommandHarness harness;
    auto answer = harness.call("runtime_started_at");
    ASSERT_TRUE(answer) << answer.error().text();
    // Before a launch the answer is a plain 0, not null, so a client can always read it as an
    // unsigned number.
    EXPECT_TRUE(answer->is_number_unsigned());
    EXPECT_EQ(*answer, 0);
}

// Commands made for these tests, run through a dispatcher of their own.
Result<Json> slow_task(Application& app, CommandArgs const&) {
    // The sleep runs as blocking work and the body waits for its result; an error from it would be
    // passed on by `TRY`.
    return TRY(app.tasks().run_blocking<Json>([] {
        std::this_thread::sleep_for(300ms);
        return Json("slow done");
    }));
}
Result<Json> quick(Application&, CommandArgs const&) {
    return Json("quick done");
}
Result<Json> throwing(Application&, CommandArgs const&) {
    // Used under both kinds of execution, to show that neither lets the exception out.
    throw std::runtime_error("boom");
}
Result<Json> failing_blocking_work(Application& app, CommandArgs const&) {
    // The exception does not pass through `run_blocking`: it comes back as an error value, which
    // lets the body put its own prefix before it.
    auto result = app.tasks().run_blocking<void>([] { throw std::runtime_error("disk gone"); });
    if (!result)
        return result.error().with_prefix("kernel task failed: ");
    return nullptr;
}
Result<Json> echo_state(Application& app, CommandArgs const& args) {
    // Compares addresses, so a copy of the state would answer false.
    return &args.state<GatewayState>("state") == app.states().get<GatewayState>().get();
}

// Each row pairs a probe with the way it is run. `throwing` has two rows, as a task and in place.
std::vector<CommandSpec> const test_table = {
    {"slow_task_probe", Execution::Task, Owner::Shell, {app()}, slow_task},
    {"quick_probe", Execution::InPlace, Owner::Shell, {app()}, quick},
    {"throwing_task_probe", Execution::Task, Owner::Shell, {app()}, throwing},
    {"throwing_probe", Execution::InPlace, Owner::Shell, {app()}, throwing},
    {"blocking_failure", Execution::Task, Owner::Shell, {app()}, failing_blocking_work},
};

TEST(Dispatcher, a_task_waits_on_its_blocking_work_while_in_place_commands_answer_at_once) {
    CommandHarness harness;
    Dispatcher const dispatcher(test_table);
    auto const start = std::chrono::steady_clock::now();
    auto slow = harness.call_async("slow_task_probe", {}, &dispatcher);
    // This call waits for its own answer, so when it returns the quick command is done.
    EXPECT_EQ(harness.call("quick_probe", Json::object(), &dispatcher).value(), "quick done");
    // The slow command sleeps for 300 ms, so an answer in under 200 ms cannot have waited for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    // The slow answer is still open at this point, which proves that the later command overtook
    // it.
    EXPECT_EQ(slow.wait_for(0ms), std::future_status::timeout);
    EXPECT_EQ(slow.get().value(), "slow done");
}

TEST(Dispatcher, a_body_that_throws_answers_as_panicked_and_the_application_goes_on) {
    CommandHarness harness;
    Dispatcher const dispatcher(test_table);
    // The task number differs from run to run, so only its shape is checked.
    std::regex const panicked(R"(task [0-9]+ panicked with message "boom")");
    for (char const* command : {"throwing_task_probe", "throwing_probe"}) {
        std::string const text = rejection(harness.call(command, Json::object(), &dispatcher));
        EXPECT_TRUE(std::regex_match(text, panicked)) << text;
    }
    std::string const blocking = rejection(harness.call("blocking_failure", Json::object(), &dispatcher));
    EXPECT_TRUE(std::regex_match(
        blocking, std::regex(R"(kernel task failed: task [0-9]+ panicked with message "disk gone")")))
        << blocking;
    // The same dispatcher and application still serve commands after three failures.
    EXPECT_EQ(harness.call("quick_probe", Json::object(), &dispatcher).value(), "quick done");
}

TEST(Dispatcher, a_declared_state_is_handed_to_the_body_and_an_unregistered_one_is_named) {
    CommandHarness harness;
    // The name given here must equal the one that `echo_state` asks for, and it is also the field
    // named in the error below.
    std::vector<CommandSpec> const table = {
        {"needs_gateway", Execution::InPlace, Owner::Shell, {state(StateKind::Gateway, "state")}, echo_state},
    };
    Dispatcher const dispatcher(table);
    EXPECT_EQ(harness.call("needs_gateway", Json::object(), &dispatcher).value(), true);

    // An empty registry in a second application: the command is known, but the state it declares
    // was never registered.
    auto bare_states = std::make_unique<StateRegistry>();
    Application bare(harness.app().context(), std::move(bare_states));
    // `invoke` answers through a callback that may run later. Waiting on the future below keeps
    // the promise, captured by reference, alive until then.
    std::promise<Result<Json>> answered;
    dispatcher.invoke(bare, "needs_gateway", {},
                      [&](Result<Json> result) { answered.set_value(std::move(result)); });
    EXPECT_EQ(rejection(answered.get_future().get()),
              "state not managed for field `state` on command `needs_gateway`. "
              "You must call `.manage()` before using this command");
}

} // namespace
} // namespace tamsu
