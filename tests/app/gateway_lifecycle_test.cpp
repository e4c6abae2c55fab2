// The gateway switched on, moved, renewed and off through the desktop's commands.
#include "core/gateway/gateway_lifecycle.h"
#include "tamsu/platform/net.h"
#include "tests/support/command_harness.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tamsu {
namespace {

using ::testing::MatchesRegex;
using testing::reply_status;

// Switches the gateway off when a test ends, on a failed assertion too. Tests that take a bare
// CommandHarness instead stop or close the gateway themselves.
struct Desktop {
    testing::CommandHarness harness;

    std::filesystem::path settings_file() const { return harness.app_data_dir() / "runtime/gateway.txt"; }
    // Takes the port as Json so that a caller can pass nullptr, which clears the configured port.
    // A refused command is recorded as a failure here and yields a null Json, so tests that expect
    // a refusal call the harness directly.
    Json configure(bool enabled, bool lan, std::string const& mode, Json port) {
        auto answer = harness.call("set_gateway_config",
                                   {{"enabled", enabled}, {"lan", lan}, {"mode", mode}, {"port", port}});
        EXPECT_TRUE(answer) << answer.error().text();
        return answer ? *answer : Json();
    }
    // The destructor body runs before the harness member is destroyed, so the command still has an
    // app to act on. The reply is dropped because the gateway may well be off already.
    ~Desktop() {
        (void)harness.call("set_gateway_config", {{"enabled", false}, {"lan", false}, {"mode", "full"}});
    }
};

// Gives the status of one authorized request. The tests expect 200 for the current token, 401 for
// a replaced one and 0 when nothing listens on the port.
int health_with(std::uint16_t port, std::string const& token) {
    return reply_status(testing::raw_exchange(port, "GET /v1/whoami HTTP/1.1\r\nAuthorization: Bearer " +
                                                        token + "\r\n\r\n"));
}

// The TCP sockets of this process that listen: their inodes, matched against the kernel's tables.
std::size_t listening_sockets_of_this_process() {
    // The kernel's tables also list sockets of other processes, so this set is only half the
    // answer; the walk over the open descriptors below picks out our own.
    std::set<std::string> listening;
    for (char const* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        // The first line of each table holds the column titles and is thrown away.
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            // The inode is the tenth column, so the nine before it have to be read even though
            // only the state is used.
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                inode;
            // The state column is hexadecimal, and 0A is the listening state.
            if (state == "0A")
                listening.insert(inode);
        }
    }
    // Counts descriptors, not inodes: a listener duplicated within this process would count twice.
    std::size_t count = 0;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor may be closed between being listed and being read, so a failed read skips
        // the entry instead of throwing.
        std::error_code error;
        std::string const target = std::filesystem::read_symlink(entry.path(), error).string();
        // The link reads like "socket:[12345]". That is 14 characters, so substr(8, 5) drops the 8
        // of the prefix and the closing bracket and leaves "12345".
        if (!error && target.starts_with("socket:[") &&
            listening.contains(target.substr(8, target.size() - 9)))
            ++count;
    }
    return count;
}

TEST(GatewayLifecycle, the_lan_address_is_one_another_device_can_reach) {
    struct Case {
        // The first number of the dotted form sits in the highest byte: 0xC0A80105 is C0.A8.01.05,
        // or 192.168.1.5.
        std::uint32_t address;
        std::optional<std::string> shown;
    };
    for (Case const& c :
         {Case{0xC0A8'0105, "192.168.1.5"}, Case{0x0A00'0002, "10.0.0.2"}, Case{0x7F00'0001, std::nullopt},
          Case{0x7F01'0203, std::nullopt}, Case{0, std::nullopt}})
        EXPECT_EQ(lan_address_of(c.address), c.shown) << std::hex << c.address;
}

TEST(GatewayLifecycle, lan_on_and_off_rebinds_the_preferred_port_at_once) {
    Desktop desktop;
    std::uint16_t const port = platform::probe_free_loopback_port().value();
    Json status = desktop.configure(true, false, "full", port);
    ASSERT_EQ(status["running"], true) << status;
    EXPECT_EQ(status["port"], port);
    EXPECT_EQ(status["configuredPort"], port);
    EXPECT_EQ(status["loopbackUrl"], "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(status["lanUrl"], nullptr);
    // Kept for the rest of the test: every later step must still accept or store this same token,
    // so a rebind or a switch-off may not renew it.
    std::string const token = status["token"].get<std::string>();
    ASSERT_THAT(token, MatchesRegex("[0-9a-f]{48}"));

    // Each change of LAN mode closes the old listener and binds the same port again.
    for (bool const lan : {true, false, true, false}) {
        // The last pass has LAN off, which is what the "lan 0" in the file check below relies on.
        status = desktop.configure(true, lan, "full", port);
        ASSERT_EQ(status["running"], true) << status;
        EXPECT_EQ(status["port"], port);
        EXPECT_EQ(health_with(port, token), 200);
    }
    // The text is compared whole, so the order of the lines counts too. "port" records where the
    // gateway runs now, "preferredPort" what was configured; here they agree.
    std::string const file = testing::read_text(desktop.settings_file());
    EXPECT_EQ(file, "enabled 1\nlan 0\nmode full\ntoken " + token + "\nport " + std::to_string(port) +
                        "\npreferredPort " + std::to_string(port) + "\n");
    struct stat facts {};
    ASSERT_EQ(::stat(desktop.settings_file().c_str(), &facts), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(facts.st_mode & 0777, 0600u) << "the file holds the token";

    // Switching off empties only the record of the running port. The token and the preferred port
    // stay in the file for the next start.
    status = desktop.configure(false, false, "full", port);
    EXPECT_EQ(status["running"], false);
    EXPECT_EQ(status["port"], nullptr);
    EXPECT_EQ(status["loopbackUrl"], nullptr);
    EXPECT_EQ(testing::read_text(desktop.settings_file()), "enabled 0\nlan 0\nmode full\ntoken " + token +
                                                               "\nport \npreferredPort " +
                                                               std::to_string(port) + "\n");
    EXPECT_EQ(health_with(port, token), 0) << "nothing listens any more";
}

TEST(GatewayLifecycle, a_child_being_started_meanwhile_does_not_keep_the_port_from_the_rebind) {
    Desktop desktop;
    std::uint16_t const port = platform::probe_free_loopback_port().value();
    ASSERT_EQ(desktop.configure(true, false, "full", port)["running"], true);

    // Stands for a child between its fork and its program: it holds a copy of the listener for a
    // while after the gateway has closed its own.
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    // The child only sleeps and leaves through _exit, which skips the exit handlers and does not
    // flush output buffers copied from the parent.
    if (child == 0) {
        ::usleep(500'000);
        ::_exit(0);
    }
    // Turning LAN on forces a rebind. A listening socket stays open until its last copy is closed,
    // so for up to half a second the child can keep the port busy although the gateway has let go
    // of it.
    Json const status = desktop.configure(true, true, "full", port);
    int ended = 0;
    // The child is collected before the status is judged, so a failed rebind does not leave a
    // zombie behind.
    ASSERT_EQ(::waitpid(child, &ended, 0), child);
    ASSERT_EQ(status["running"], true) << status;
    EXPECT_EQ(status["port"], port);
}

TEST(GatewayLifecycle, a_taken_configured_port_fails_and_leaves_no_gateway_running) {
    Desktop desktop;
    // Holds the port to the end of the test, so the bind cannot succeed by waiting a little.
    auto const taken = platform::listen_on_loopback(4).value();
    // A configured port is binding: when it is taken the command fails. The port remembered from
    // the last run is only a wish, and there the gateway moves, as a later test shows.
    auto const answer = desktop.harness.call(
        "set_gateway_config", {{"enabled", true}, {"lan", false}, {"mode", "full"}, {"port", taken.port}});
    ASSERT_FALSE(answer);
    EXPECT_THAT(answer.error().text(), MatchesRegex("port [0-9]+ is not available: .*"));
    EXPECT_EQ(MUST(desktop.harness.call("gateway_status"))["running"], false);
}

TEST(GatewayLifecycle, renewal_and_mode_change_apply_from_the_next_request_on_the_same_listener) {
    Desktop desktop;
    std::uint16_t const port = platform::probe_free_loopback_port().value();
    Json status = desktop.configure(true, false, "full", port);
    std::string const old_token = status["token"].get<std::string>();

    status = MUST(desktop.harness.call("regenerate_gateway_token"));
    std::string const new_token = status["token"].get<std::string>();
    EXPECT_NE(new_token, old_token);
    EXPECT_EQ(status["port"], port);
    // The same port answers both requests without a restart in between, so the token must be
    // looked up per request and not fixed when the listener starts.
    EXPECT_EQ(health_with(port, old_token), 401);
    EXPECT_EQ(health_with(port, new_token), 200);

    status = desktop.configure(true, false, "read-only", nullptr);
    EXPECT_EQ(status["port"], port) << "clearing the port does not move a running gateway";
    EXPECT_EQ(status["configuredPort"], nullptr);
    EXPECT_EQ(status["mode"], "read-only");
    // 403 and not 401: the token is accepted, and it is the read-only mode that refuses the POST.
    EXPECT_EQ(reply_status(testing::raw_exchange(
                  port, "POST /v1/sessions HTTP/1.1\r\nAuthorization: Bearer " + new_token + "\r\n\r\n")),
              403);

    // A renewal while switched off still writes a new token.
    desktop.configure(false, false, "full", nullptr);
    // The renewal must not switch the gateway on as a side effect, which the check of "running"
    // below covers.
    Json const renewed = MUST(desktop.harness.call("regenerate_gateway_token"));
    EXPECT_NE(renewed["token"], new_token);
    EXPECT_EQ(renewed["running"], false);
}

TEST(GatewayLifecycle, start_at_launch_follows_the_file) {
    testing::CommandHarness harness;
    auto const state = harness.app().states().get<GatewayState>();
    EnvState const env = env_state(harness.app());
    std::uint16_t const port = platform::probe_free_loopback_port().value();
    // Enabled, with a usable port, but with an empty token: only the missing token can be what
    // holds the start back.
    testing::write_text(harness.app_data_dir() / "runtime/gateway.txt",
                        "enabled 1\nlan 0\nmode full\ntoken \npreferredPort " + std::to_string(port) + "\n");
    start_gateway_if_enabled(env, *state);
    EXPECT_FALSE(state->running.has_value()) << "no token, no start";

    // Any non-empty token in the file will do for a start, even one without the form of a
    // generated token.
    testing::write_text(harness.app_data_dir() / "runtime/gateway.txt",
                        "enabled 1\nlan 0\nmode full\ntoken abc\npreferredPort " + std::to_string(port) +
                            "\n");
    start_gateway_if_enabled(env, *state);
    ASSERT_TRUE(state->running.has_value());
    EXPECT_EQ(state->running->port, port);
    EXPECT_EQ(health_with(port, "abc"), 200);
    // The file written above had no "port" line, so this value comes from the start itself; the
    // stop then removes it again.
    EXPECT_EQ(read_gateway_settings(*env).port, port);
    stop_gateway(*env, *state);
    EXPECT_EQ(read_gateway_settings(*env).port, std::nullopt);
}

TEST(GatewayLifecycle, settings_that_cannot_be_read_grant_reading_only) {
    Desktop desktop;
    std::uint16_t const port = platform::probe_free_loopback_port().value();
    // "read" resembles a valid mode but must match exactly. The refusal has to come before
    // anything is written, as the missing file shows.
    auto const refused = desktop.harness.call(
        "set_gateway_config", {{"enabled", true}, {"lan", false}, {"mode", "read"}, {"port", port}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "unknown gateway mode \"read\": the modes are full, read-only");
    EXPECT_FALSE(std::filesystem::exists(desktop.settings_file())) << "nothing is stored";

    // A mode line torn in the middle, at launch: the gateway starts, read-only, and says why.
    auto const state = desktop.harness.app().states().get<GatewayState>();
    EnvState const env = env_state(desktop.harness.app());
    // The mode line comes last and lacks its newline, like a write that was cut short. The token
    // and the port before it are whole, so the gateway can still start.
    testing::write_text(desktop.settings_file(),
                        "enabled 1\nlan 0\ntoken abc\npreferredPort " + std::to_string(port) + "\nmode fu");
    start_gateway_if_enabled(env, *state);
    ASSERT_TRUE(state->running.has_value());
    Json status = MUST(desktop.harness.call("gateway_status"));
    EXPECT_EQ(status["mode"], "read-only");
    EXPECT_EQ(status["settingsDamaged"], true) << "even after the start rewrote the file";
    // Shows that the restriction is enforced and not merely reported in the status.
    EXPECT_EQ(reply_status(testing::raw_exchange(
                  port, "POST /v1/sessions HTTP/1.1\r\nAuthorization: Bearer abc\r\n\r\n")),
              403);

    // Storing a full set of valid settings ends the damaged state and lifts the restriction.
    status = desktop.configure(true, false, "full", port);
    EXPECT_EQ(status["mode"], "full");
    EXPECT_EQ(status["settingsDamaged"], false);
}

TEST(GatewayLifecycle,
     a_start_elsewhere_keeps_the_configured_port_and_a_record_where_another_gateway_answers) {
    // A configured port of 0 (only a hand-edited file holds one) lets the system choose, so the
    // running port always differs from the configured one here.
    for (bool const other_answers : {true, false}) {
        SCOPED_TRACE(other_answers ? "another gateway answers at the recorded port"
                                   : "nothing answers there");
        testing::CommandHarness harness;
        auto const state = harness.app().states().get<GatewayState>();
        EnvState const env = env_state(harness.app());
        // A plain listener is enough to play the other gateway, since the start only needs to find
        // something answering at the recorded port.
        auto other = platform::listen_on_loopback(4).value();
        std::uint16_t const recorded = other.port;
        // Closing the listener leaves a stale record, like that of a gateway that ended without
        // clearing its port.
        if (!other_answers)
            other.socket.reset();
        std::filesystem::path const file = harness.app_data_dir() / "runtime/gateway.txt";
        testing::write_text(file, "enabled 1\nlan 0\nmode full\ntoken abc\nport " + std::to_string(recorded) +
                                      "\npreferredPort 0\n");

        start_gateway_if_enabled(env, *state);
        ASSERT_TRUE(state->running.has_value());
        std::uint16_t const running = state->running->port;
        EXPECT_NE(running, 0);
        EXPECT_NE(running, recorded);
        EXPECT_EQ(health_with(running, "abc"), 200);
        // With 40001 recorded and the gateway now on 40002, the file keeps 40001 while something
        // answers there and changes to 40002 when nothing does.
        std::uint16_t const record = other_answers ? recorded : running;
        EXPECT_EQ(testing::read_text(file), "enabled 1\nlan 0\nmode full\ntoken abc\nport " +
                                                std::to_string(record) + "\npreferredPort 0\n");
        Json const status = MUST(harness.call("gateway_status"));
        // The status tells the port this gateway really runs on, even where the file still names
        // the other one.
        EXPECT_EQ(status["port"], running);
        EXPECT_EQ(status["configuredPort"], 0);

        // A stop clears only a record of its own port.
        stop_gateway(*env, *state);
        // In the first case the record is not this gateway's port and survives the stop; in the
        // second it is, and is emptied.
        EXPECT_EQ(read_gateway_settings(*env).port,
                  other_answers ? std::optional<std::uint16_t>(recorded) : std::nullopt);
        // A configured 0 is a value of its own and must not be mistaken for no configured port.
        EXPECT_EQ(read_gateway_settings(*env).preferred_port, 0);
    }
}

TEST(GatewayLifecycle, keeps_its_last_port_across_restarts_while_it_is_free_and_says_when_it_moved) {
    testing::CommandHarness harness;
    auto const state = harness.app().states().get<GatewayState>();
    EnvState const env = env_state(harness.app());
    std::uint16_t const last = platform::probe_free_loopback_port().value();
    std::filesystem::path const file = harness.app_data_dir() / "runtime/gateway.txt";
    // "port" and "preferredPort" are empty, so "lastPort" alone can lead the gateway back to its
    // old address.
    testing::write_text(file, "enabled 1\nlan 0\nmode full\ntoken abc\nport \npreferredPort \nlastPort " +
                                  std::to_string(last) + "\n");

    // Two restarts in a row: the same address each time.
    for (int start = 0; start < 2; ++start) {
        start_gateway_if_enabled(env, *state);
        ASSERT_TRUE(state->running.has_value());
        EXPECT_EQ(state->running->port, last);
        EXPECT_EQ(MUST(harness.call("gateway_status"))["movedFrom"], nullptr);
        stop_gateway(*env, *state);
        EXPECT_EQ(read_gateway_settings(*env).last_port, last) << "a stop keeps it";
    }

    // Another program took it meanwhile: another port, and the settings screen is told.
    auto other = platform::listen_on_loopback(4).value();
    // The listener above stays open during the start, so the remembered port cannot be bound.
    testing::write_text(file, "enabled 1\nlan 0\nmode full\ntoken abc\nport \npreferredPort \nlastPort " +
                                  std::to_string(other.port) + "\n");
    start_gateway_if_enabled(env, *state);
    ASSERT_TRUE(state->running.has_value());
    std::uint16_t const moved = state->running->port;
    EXPECT_NE(moved, other.port);
    EXPECT_EQ(health_with(moved, "abc"), 200);
    Json const status = MUST(harness.call("gateway_status"));
    EXPECT_EQ(status["movedFrom"], other.port);
    EXPECT_EQ(status["port"], moved);
    EXPECT_EQ(read_gateway_settings(*env).last_port, moved) << "the new port is kept from now on";
    stop_gateway(*env, *state);
}

TEST(GatewayLifecycle, changes_of_the_settings_at_once_never_undo_each_other) {
    testing::CommandHarness harness;
    AppEnv const& env = *env_state(harness.app());
    constexpr int rounds = 40;
    // Each thread raises only its own field, but every update writes the whole settings. If
    // reading and writing were not one step, a thread could put back an old value of the other
    // field and a count would end below 40.
    auto count_up = [&](bool preferred) {
        for (int round = 0; round < rounds; ++round) {
            auto const written = update_gateway_settings(env, [&](GatewaySettings& settings) {
                auto& field = preferred ? settings.preferred_port : settings.port;
                // A field not yet set counts as 0, so the first round stores 1 and the fortieth
                // 40.
                field = static_cast<std::uint16_t>(field.value_or(0) + 1);
            });
            // A failed assertion leaves only this lambda, which ends the thread's remaining
            // rounds; the counts checked after the joins then fall short as well.
            ASSERT_TRUE(written) << written.error().text();
        }
    };
    std::thread first(count_up, true);
    std::thread second(count_up, false);
    first.join();
    second.join();
    GatewaySettings const settings = read_gateway_settings(env);
    EXPECT_EQ(settings.preferred_port, rounds);
    EXPECT_EQ(settings.port, rounds);
}

TEST(GatewayLifecycle, starts_stops_and_renewals_at_once_leave_one_gateway_and_none_after_the_exit) {
    testing::CommandHarness harness;
    EnvState const env = env_state(harness.app());
    auto const state = harness.app().states().get<GatewayState>();
    // The process may have listeners of its own already, so the later checks compare against this
    // count and not against zero.
    std::size_t const listening_before = listening_sockets_of_this_process();
    // Mixes the calls by round number: round 9 renews the token, round 10 switches off, round 8
    // switches on with LAN and round 7 without. Different seeds start the threads at different
    // points of the pattern.
    auto const toggle = [&](unsigned seed) {
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        for (unsigned round = seed; std::chrono::steady_clock::now() < until; ++round) {
            // Replies are ignored in the rush, refusals included; what counts is the state after
            // all threads have ended.
            bool const enabled = round % 5 != 0;
            (void)(round % 3 == 0
                       ? regenerate_gateway_token_core(*env, *state)
                       : set_gateway_config_core(env, *state, enabled, round % 2 == 0, "full", std::nullopt));
        }
    };
    std::vector<std::thread> threads;
    for (unsigned index = 0; index < 16; ++index)
        threads.emplace_back(toggle, index);
    for (auto& thread : threads)
        thread.join();

    // One listener, whatever the last call was, and it answers.
    EXPECT_LE(listening_sockets_of_this_process(), listening_before + 1);
    // Brings the gateway to a known state, so that the count below can be exact. No port is
    // configured, so the one in use is read from the reply.
    auto status = set_gateway_config_core(env, *state, true, false, "full", std::nullopt);
    ASSERT_TRUE(status) << status.error().text();
    auto const port = (*status)["port"].get<std::uint16_t>();
    std::string const token = (*status)["token"].get<std::string>();
    EXPECT_EQ(health_with(port, token), 200);
    EXPECT_EQ(listening_sockets_of_this_process(), listening_before + 1);

    // Unlike stop_gateway, after which another start works, closing is final: the attempt to
    // switch on below must be refused.
    close_gateway(*env, *state);
    EXPECT_EQ(listening_sockets_of_this_process(), listening_before);
    EXPECT_FALSE(set_gateway_config_core(env, *state, true, false, "full", std::nullopt))
        << "no gateway starts after the exit";
    EXPECT_EQ(gateway_status_core(*env, *state)["running"], false);
}

} // namespace
} // namespace tamsu
