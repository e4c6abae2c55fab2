/*
 * Checks the list of listening ports twice: with fixed lsof output given to the parser, and with
 * real sockets opened by the test. In that output the first letter of a line names its field: `p`
 * starts a process, `c` gives its command and `n` a socket address. The rows are limited to the
 * wanted pids, sorted by port and merged to one per port.
 */
#include "core/support/unique_fd.h"
#include "core/system_status/listening_ports.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tamsu {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ListeningPorts, records_of_our_processes_give_one_row_per_port) {
    // Process 900 is not asked for, so port 22 must not appear. The named port, the empty port,
    // 70000 (above 65535), the non-ASCII line and the blank line are skipped without upsetting the
    // records around them.
    std::string const output = "p812\ncnode\nf21\nn*:5173\nf22\nn127.0.0.1:4096\n"
                               "p900\ncoutsider\nn*:22\n"
                               "p813\ncpython\nn[::1]:8888\nn[::]:8889\nnlocalhost:3000\nn127.0.0.1:4096\n"
                               "nhost:http\nn10.0.0.2:\nn*:70000\n\xc3\xa9x\n\n"
                               "pjunk\ncmystery\nn127.0.0.1:9000\n";
    // Both processes listen on 4096; the row keeps 812, which comes first in the output.
    EXPECT_THAT(parse_lsof_listeners(output, {812, 813}),
                ElementsAre(ListeningPort{3000, 813, "python", false},
                            ListeningPort{4096, 812, "node", false}, ListeningPort{5173, 812, "node", true},
                            ListeningPort{8888, 813, "python", false},
                            ListeningPort{8889, 813, "python", true}));
    // The unreadable pid in "pjunk" counts as 0, so its row appears only when 0 is asked for.
    EXPECT_THAT(parse_lsof_listeners(output, {0}), ElementsAre(ListeningPort{9000, 0, "mystery", false}));
    EXPECT_THAT(parse_lsof_listeners("", {812}), IsEmpty());
}

TEST(ListeningPorts, a_port_is_public_when_any_of_its_sockets_is) {
    // The wildcard socket comes last here and first in the next check, so the flag must add up
    // over the sockets and not follow the first or last one.
    EXPECT_THAT(parse_lsof_listeners("p1\ncsrv\nn127.0.0.1:8080\nn[::1]:8080\nn*:8080\n", {1}),
                ElementsAre(ListeningPort{8080, 1, "srv", true}));
    EXPECT_THAT(parse_lsof_listeners("p1\ncsrv\nn[::]:8080\nn127.0.0.1:8080\n", {1}),
                ElementsAre(ListeningPort{8080, 1, "srv", true}));
}

// Takes the address in host byte order. The port stays 0, which lets the kernel pick a free one.
UniqueFd listen_on(in_addr_t address) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address);
    // ASSERT needs a function returning void, so this helper can only use EXPECT.
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    EXPECT_EQ(::listen(fd.get(), 1), 0);
    return fd;
}

// Asks the kernel for the port it picked in listen_on, converted to host byte order.
std::uint16_t port_of(UniqueFd const& fd) {
    sockaddr_in where{};
    socklen_t size = sizeof where;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&where), &size);
    return ntohs(where.sin_port);
}

TEST(ListeningPorts, our_own_live_listeners_are_listed) {
    // Both sockets must stay open until the listing has been taken.
    UniqueFd const loopback = listen_on(INADDR_LOOPBACK);
    UniqueFd const everywhere = listen_on(INADDR_ANY);
    auto const ports = list_listening_ports();
    ASSERT_TRUE(ports) << ports.error().text();
    auto const find = [&](std::uint16_t port) -> std::optional<ListeningPort> {
        for (ListeningPort const& row : *ports)
            if (row.port == port)
                return row;
        return std::nullopt;
    };
    auto const local = find(port_of(loopback));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->pid, static_cast<std::uint32_t>(::getpid()));
    EXPECT_FALSE(local->is_public);
    auto const open = find(port_of(everywhere));
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->is_public);
}

} // namespace
} // namespace tamsu
