// The single-instance hand-over of the real application with a home folder whose paths are long,
// as when it lies deep in a network share, and no session runtime folder.
#include "core/support/unique_fd.h"
#include "tamsu/platform/single_instance.h"
#include "tests/support/desktop_process.h"
#include "tests/support/temp_dir.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace tamsu {
namespace {

using namespace std::chrono_literals;

constexpr char identifier[] = "org.tamsu.rudariv";

// Owns a temporary home and an environment that points at it. The environment is handed to the
// child processes, so the test's own variables stay unchanged. A Unix socket address on Linux has
// room for 108 bytes of path, so a socket file below this home could not be bound by its full
// path.
struct LongHome {
    testing::TempDir dir;
    std::filesystem::path home;
    std::filesystem::path runtime;
    platform::Environment environment = platform::Environment::current();

    LongHome() {
        // Only the last component is padded, up to 200 characters for the whole path, which keeps
        // that name below the usual limit of 255 bytes.
        std::string padded = (dir / "home-").string();
        padded.resize(200, 'h');
        home = padded;
        runtime = home / ".local/share" / identifier / "runtime";
        std::filesystem::create_directories(home);
        environment.set("HOME", home.string());
        // Without these variables the application falls back to folders below HOME, which is what
        // the runtime path above assumes.
        environment.unset("XDG_RUNTIME_DIR");
        environment.unset("XDG_DATA_HOME");
        environment.unset("XDG_CONFIG_HOME");
    }
    std::filesystem::path lock() const { return runtime / (std::string(identifier) + "-sim.lock"); }
    // Gives an empty text while the log does not exist, so it can be polled from the start. The
    // error_code overload keeps exists from throwing.
    std::string debug_log() const {
        std::error_code missing;
        return std::filesystem::exists(home / ".local/share" / identifier / "debug.log", missing)
                   ? testing::read_text(home / ".local/share" / identifier / "debug.log")
                   : "";
    }
};

TEST(HandOver, works_with_a_200_character_home_and_no_session_runtime_folder) {
    LongHome home;
    ASSERT_EQ(home.home.native().size(), 200u);
    auto first = testing::start_desktop_in_virtual_display(TAMSU_EXECUTABLE, home.environment);
    // The second start has to wait for the lock; if it came earlier, it could become the first
    // copy itself.
    ASSERT_TRUE(testing::eventually([&] { return testing::flock_is_held(home.lock()); }, 60s))
        << "the first copy did not take the lock; it ended with " << (first.try_wait() ? "an exit" : "none");

    platform::ProcessOptions second_start;
    second_start.program = TAMSU_EXECUTABLE;
    second_start.arguments = {"/some/file.csv"};
    second_start.environment = home.environment;
    // Without a display this start cannot show a window, so exit code 0 means that it handed over
    // and ended.
    second_start.environment->unset("DISPLAY");
    auto second = platform::run_captured(second_start);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status.code, 0) << second->stderr_text;
    EXPECT_FALSE(first.try_wait()) << "the first copy keeps running";
    // Trouble with the hand-over is logged with this phrase, as the next test shows, so its
    // absence covers both copies.
    EXPECT_EQ(home.debug_log().find("single instance"), std::string::npos) << home.debug_log();
}

// Another program holds the hand-over name: the first copy runs and keeps the lock, and a later
// start ends instead of running beside it on the same data folder, saying why.
TEST(HandOver, a_hand_over_name_taken_by_another_program_lets_no_second_copy_run) {
    LongHome home;
    std::filesystem::create_directories(home.runtime);
    // The leading zero byte places the name in Linux's abstract namespace: it has no file, and it
    // is free again once the socket is closed.
    std::string const name = '\0' + platform::hand_over_socket_name(home.runtime, identifier);
    // The socket is bound but does not listen. The first copy therefore finds the address in use,
    // error 98, and a later start that connects is refused, error 111. It must stay open until the
    // end of the test.
    UniqueFd squatter(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name starts with a zero byte, so a string copy would stop at once; memcpy takes the full
    // size.
    std::memcpy(address.sun_path, name.data(), name.size());
    // In an abstract name every byte within the length counts. Passing the size of the whole
    // structure would bind a different name, padded with zeros.
    auto const length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    ASSERT_EQ(::bind(squatter.get(), reinterpret_cast<sockaddr const*>(&address), length), 0);

    auto first = testing::start_desktop_in_virtual_display(TAMSU_EXECUTABLE, home.environment);
    std::string const first_said =
        "single instance: later starts cannot hand over to this copy: cannot listen "
        "for later starts: Address already in use (os error 98)\n";
    ASSERT_TRUE(
        testing::eventually([&] { return home.debug_log().find(first_said) != std::string::npos; }, 60s))
        << home.debug_log();
    EXPECT_TRUE(testing::flock_is_held(home.lock())) << "the first copy keeps the lock";

    platform::ProcessOptions second_start;
    second_start.program = TAMSU_EXECUTABLE;
    second_start.environment = home.environment;
    second_start.environment->unset("DISPLAY");
    auto second = platform::run_captured(second_start, 120s);
    ASSERT_TRUE(second);
    // Code 1 tells this end apart from a successful hand-over, which ends with 0.
    EXPECT_EQ(second->status.code, 1) << second->stderr_text;
    std::string const reason = "the running copy cannot be reached: Connection refused (os error 111)";
    EXPECT_NE(second->stderr_text.find(" is already running. This start could not be handed over to the "
                                       "running copy, so it ends: " +
                                       reason),
              std::string::npos)
        << second->stderr_text;
    EXPECT_NE(home.debug_log().find("single instance: not started beside the running copy: " + reason + "\n"),
              std::string::npos)
        << home.debug_log();

    // With a display, the reason is shown there until the user closes it.
    platform::ProcessOptions shown;
    shown.program = TAMSU_VIRTUAL_DISPLAY;
    // bash takes the first argument after the script as $0, here the executable. The loop polls
    // the window titles until the message appears. If the application ends before that, the script
    // leaves with code 3 and prints nothing, so the comparison below fails.
    shown.arguments = {"bash", "-c", R"("$0" & app=$!
until xwininfo -root -tree | grep -q 'is already running"'; do
  kill -0 $app 2>/dev/null || exit 3
  sleep 0.1
done
echo shown; kill $app)",
                       TAMSU_EXECUTABLE};
    shown.environment = home.environment;
    auto const on_screen = platform::run_captured(shown, 120s);
    ASSERT_TRUE(on_screen);
    EXPECT_EQ(on_screen->stdout_text, "shown\n") << on_screen->stderr_text;
    EXPECT_FALSE(first.try_wait()) << "the first copy keeps running";
}

} // namespace
} // namespace tamsu
