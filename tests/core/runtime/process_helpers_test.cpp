#include "core/runtime/process_helpers.h"
#include "core/support/unique_fd.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tamsu {
namespace {

TEST(ProcessHelpers, free_port_can_be_bound_on_loopback) {
    std::uint16_t const port = pick_free_port();
    ASSERT_NE(port, 0);
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
}

TEST(ProcessHelpers, killing_a_runtime_child_reaps_it) {
    platform::ProcessOptions options;
    options.program = "/bin/cat";
    options.stdin_mode = platform::Stdio::Pipe;
    options.stdout_mode = platform::Stdio::Pipe;
    auto child = platform::spawn_process(options);
    ASSERT_TRUE(child);
    pid_t const pid = child->pid();
    kill_runtime_child(std::move(*child));
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
}

} // namespace
} // namespace tamsu
