#include "tamsu/platform/process.h"
#include "tamsu/platform/single_instance.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_user.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace tamsu::platform {
namespace {

// One line of a child's output, waiting at most a minute for each character.
std::string read_line(ChildProcess& child) {
    std::string line;
    char c;
    while (true) {
        pollfd entry{child.stdout_pipe().get(), POLLIN, 0};
        if (::poll(&entry, 1, 60'000) <= 0 || ::read(child.stdout_pipe().get(), &c, 1) != 1 || c == '\n')
            return line;
        line += c;
    }
}

ChildProcess start_probe(std::filesystem::path const& folder, std::string const& message = "") {
    ProcessOptions options;
    options.program = SINGLE_INSTANCE_PROBE;
    options.arguments = {folder.string(), message};
    options.stdout_mode = Stdio::Pipe;
    return MUST(spawn_process(options));
}

TEST(SingleInstance, a_second_copy_hands_its_message_to_the_first_and_ends) {
    testing::TempDir dir;
    ChildProcess first = start_probe(dir.path());
    ASSERT_EQ(read_line(first), "first");

    ChildProcess second = start_probe(dir.path(), "/home/r|/opt/tamsu|--open|a|b.csv");
    EXPECT_EQ(read_line(second), "handed over");
    EXPECT_EQ(second.wait()->code, 0);
    EXPECT_EQ(read_line(first), "message /home/r|/opt/tamsu|--open|a|b.csv");

    ChildProcess third = start_probe(dir.path(), "again");
    EXPECT_EQ(read_line(third), "handed over");
    EXPECT_EQ(read_line(first), "message again");
}

TEST(SingleInstance, a_killed_first_copy_leaves_nothing_that_blocks_the_next_start) {
    testing::TempDir dir;
    ChildProcess first = start_probe(dir.path());
    ASSERT_EQ(read_line(first), "first");
    first.signal_group(SIGKILL);
    (void)first.wait();

    ChildProcess next = start_probe(dir.path());
    EXPECT_EQ(read_line(next), "first");
    ChildProcess later = start_probe(dir.path(), "hello");
    EXPECT_EQ(read_line(later), "handed over");
    EXPECT_EQ(read_line(next), "message hello");
}

TEST(SingleInstance, hands_over_in_a_folder_of_any_length) {
    testing::TempDir dir;
    std::filesystem::path folder = dir.path();
    while (folder.native().size() < 300)
        folder /= "a-rather-long-folder-name";
    std::filesystem::create_directories(folder);
    ChildProcess first = start_probe(folder);
    ASSERT_EQ(read_line(first), "first");
    ChildProcess second = start_probe(folder, "hello");
    EXPECT_EQ(read_line(second), "handed over");
    EXPECT_EQ(read_line(first), "message hello");
}

// A socket bound to the hand-over name of `folder`, as a program other than ours would hold it.
UniqueFd squat_hand_over_name(std::filesystem::path const& folder) {
    std::string const name = '\0' + hand_over_socket_name(folder, "org.tamsu.probe");
    UniqueFd squatter(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    auto const length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    EXPECT_EQ(::bind(squatter.get(), reinterpret_cast<sockaddr const*>(&address), length), 0);
    EXPECT_EQ(::listen(squatter.get(), 1), 0);
    return squatter;
}

// The first copy keeps the lock without its socket, and a later start learns that one runs
// instead of going on beside it; it talks to no program that took the name.
TEST(SingleInstance, a_hand_over_name_taken_by_someone_else_keeps_the_lock_and_ends_later_starts) {
    struct Case {
        char const* squatter;
        bool copies_as_another_user;
        char const* reason;
    };
    Case const cases[] = {
        {"a program of the same user that never answers", false, "the running copy did not answer"},
        {"a program of another user", true,
         "the hand-over name is held by a program of another user (user id 0)"},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.squatter);
        if (each.copies_as_another_user && ::geteuid() != 0) {
            std::puts("skipped: only the superuser can run the copies as another user");
            continue;
        }
        testing::TempDir dir;
        UniqueFd const squatter = squat_hand_over_name(dir.path());
        auto copies = [&] {
            auto start = start_single_instance(dir.path(), "org.tamsu.probe", "", [](std::string) {});
            ASSERT_TRUE(start) << start.error().text();
            auto* hold = std::get_if<std::unique_ptr<SingleInstanceHold>>(&*start);
            ASSERT_NE(hold, nullptr);
            EXPECT_EQ((*hold)->hand_over_failure(),
                      "cannot listen for later starts: Address already in use (os error 98)");

            // Later copies in this process: the lock is taken per opening, and a child started
            // as the other user would need the process starter this process forked without.
            auto later = start_single_instance(dir.path(), "org.tamsu.probe", "/home/r|--open|secret.csv",
                                               [](std::string) {});
            ASSERT_TRUE(later) << later.error().text();
            auto const* refused = std::get_if<NotHandedOver>(&*later);
            ASSERT_NE(refused, nullptr) << "the lock says one copy runs";
            EXPECT_EQ(refused->reason, each.reason);

            (*hold)->release();
            auto after_release = start_single_instance(dir.path(), "org.tamsu.probe", "", [](std::string) {});
            ASSERT_TRUE(after_release);
            EXPECT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstanceHold>>(*after_release))
                << "the lock went with the hold";
        };
        if (each.copies_as_another_user)
            testing::as_unprivileged_user(dir.path(), copies);
        else
            copies();
    }
}

TEST(SingleInstance, a_released_hold_lets_a_new_copy_become_the_first) {
    testing::TempDir dir;
    auto start = start_single_instance(dir.path(), "org.tamsu.probe", "", [](std::string) {});
    ASSERT_TRUE(start);
    auto* hold = std::get_if<std::unique_ptr<SingleInstanceHold>>(&*start);
    ASSERT_NE(hold, nullptr);

    ChildProcess while_held = start_probe(dir.path(), "x");
    EXPECT_EQ(read_line(while_held), "handed over");
    (*hold)->release();
    ChildProcess after_release = start_probe(dir.path());
    EXPECT_EQ(read_line(after_release), "first");
}

// Without XDG_RUNTIME_DIR the lock lies in a folder of ours, which must never be open to others,
// not even between its making and a later narrowing: the folder's events say which happened.
TEST(SingleInstance, the_fallback_folder_is_made_private_by_its_making) {
    struct Case {
        char const* what;
        mode_t existing_mode; // 0: the folder is missing
    };
    for (Case const c : {Case{"missing", 0}, Case{"left open by an older version", 0755}}) {
        SCOPED_TRACE(c.what);
        testing::TempDir parent;
        testing::EnvOverride const no_runtime_dir("XDG_RUNTIME_DIR", std::nullopt);
        auto const fallback = parent.path() / "runtime";
        if (c.existing_mode != 0) {
            ASSERT_EQ(::mkdir(fallback.c_str(), c.existing_mode), 0);
            ASSERT_EQ(::chmod(fallback.c_str(), c.existing_mode), 0);
        }
        UniqueFd const watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        ASSERT_GE(::inotify_add_watch(watch.get(), parent.path().c_str(), IN_CREATE | IN_ATTRIB), 0);

        auto const folder = platform::single_instance_folder(fallback);
        ASSERT_TRUE(folder) << folder.error().text();
        EXPECT_EQ(*folder, fallback);
        struct stat info {};
        ASSERT_EQ(::stat(fallback.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700);

        alignas(inotify_event) char events[4096];
        ssize_t const got = ::read(watch.get(), events, sizeof events);
        std::uint32_t seen = 0;
        for (ssize_t at = 0; at < got;) {
            auto const* event = reinterpret_cast<inotify_event const*>(events + at);
            if (event->len > 0 && std::string(event->name) == "runtime")
                seen |= event->mask & (IN_CREATE | IN_ATTRIB);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (c.existing_mode == 0)
            EXPECT_EQ(seen, static_cast<std::uint32_t>(IN_CREATE)) << "made, then narrowed";
        else
            EXPECT_EQ(seen, static_cast<std::uint32_t>(IN_ATTRIB));
    }
}

} // namespace
} // namespace tamsu::platform
