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
#include <thread>

namespace tamsu {
namespace {

using namespace std::chrono_literals;

constexpr char identifier[] = "org.tamsu.rudariv";

struct LongHome {
    testing::TempDir dir;
    std::filesystem::path home;
    std::filesystem::path runtime;
    platform::Environment environment = platform::Environment::current();

    LongHome() {
        std::string padded = (dir / "home-").string();
        padded.resize(200, 'h');
        home = padded;
        runtime = home / ".local/share" / identifier / "runtime";
        std::filesystem::create_directories(home);
        environment.set("HOME", home.string());
        environment.unset("XDG_RUNTIME_DIR");
        environment.unset("XDG_DATA_HOME");
        environment.unset("XDG_CONFIG_HOME");
    }
    std::filesystem::path lock() const { return runtime / (std::string(identifier) + "-sim.lock"); }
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
    ASSERT_TRUE(testing::eventually([&] { return testing::flock_is_held(home.lock()); }, 60s))
        << "the first copy did not take the lock; it ended with " << (first.try_wait() ? "an exit" : "none");

    platform::ProcessOptions second_start;
    second_start.program = TAMSU_EXECUTABLE;
    second_start.arguments = {"/some/file.csv"};
    second_start.environment = home.environment;
    second_start.environment->unset("DISPLAY");
    auto second = platform::run_captured(second_start);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status.code, 0) << second->stderr_text;
    EXPECT_FALSE(first.try_wait()) << "the first copy keeps running";
    EXPECT_EQ(home.debug_log().find("single instance"), std::string::npos) << home.debug_log();
}

TEST(HandOver, a_copy_that_cannot_make_its_socket_goes_on_alone_and_says_so) {
    LongHome home;
    std::filesystem::create_directories(home.runtime);
    std::string const name = '\0' + platform::hand_over_socket_name(home.runtime, identifier);
    UniqueFd squatter(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    auto const length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    ASSERT_EQ(::bind(squatter.get(), reinterpret_cast<sockaddr const*>(&address), length), 0);

    auto alone = testing::start_desktop_in_virtual_display(TAMSU_EXECUTABLE, home.environment);
    std::string const said = "single instance: going on alone: cannot listen for later starts: Address "
                             "already in use (os error 98)\n";
    EXPECT_TRUE(testing::eventually([&] { return home.debug_log().find(said) != std::string::npos; }, 60s))
        << home.debug_log();
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(alone.try_wait()) << "the copy keeps running";
}

} // namespace
} // namespace tamsu
