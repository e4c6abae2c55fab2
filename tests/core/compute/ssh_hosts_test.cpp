/*
 * Checks which texts count as an ssh host and which names are offered from a user's ssh config.
 * The first two tests work on plain strings; the last builds a home directory and looks at how the
 * config file itself is found and read.
 */
#include "core/compute/ssh_hosts.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// At most one @ is allowed, with text on both sides. The dash rule looks at the part after the @,
// or at the whole text when there is none, so "-dash@login" passes while "-v" and
// "alice@-oProxyJump" fail. Colons are refused, which rules out ports and bracketed IPv6
// addresses.
TEST(SshHosts, host_texts_pass_only_with_plain_characters_and_no_leading_dash_in_the_host) {
    struct Case {
        char const* host;
        bool valid;
    };
    Case const cases[] = {
        {"alice@node-07.cluster.example.org", true},
        {"10.0.0.12", true},
        {"gpu_box+2", true},
        {"-dash@login", true},
        {"@login", false},
        {"alice@", false},
        {"-oProxyCommand=touch", false},
        {"alice@-oProxyCommand=x", false},
        // Options made only of characters a host may hold: the leading dash alone refuses them.
        {"-oProxyJump", false},
        {"-v", false},
        {"alice@-oProxyJump", false},
        {"login node", false},
        {"login:22", false},
        {"[::1]", false},
        {"a@b@c", false},
        {"n\u00f6de", false},
        {"", false},
        {"host;rm", false},
    };
    for (Case const& each : cases)
        EXPECT_EQ(is_valid_ssh_host(each.host), each.valid) << each.host;
}

// A block is left out when its HostName is github.com or its User is git, compared as whole words
// without regard to case: "GiT" drops code, "gitlab" keeps gitter. A Match line does not end the
// block before it, so the User git below it drops epsilon. Names themselves are compared with
// case, so Alpha is listed beside alpha. The "Host=zeta" form yields no name.
TEST(SshHosts, config_hosts_skip_patterns_git_blocks_and_repeats) {
    std::string const config = "HostName github.com\r\n"
                               "Host alpha beta  gamma # three plain names\r\n"
                               "  User alice\r\n"
                               "Host *.internal wild?\r\n"
                               "Host !negated delta\r\n"
                               "Host forge\n"
                               "  HostName GITHUB.COM\n"
                               "Host code\n"
                               "  User GiT\n"
                               "Host gitter\n"
                               "  User gitlab\n"
                               "Host epsilon\n"
                               "Match exec true\n"
                               "  User git\n"
                               "Host alpha Alpha bad:name\n"
                               "Include other_config\n"
                               "Host=zeta\n";
    EXPECT_THAT(ssh_config_hosts(config), ElementsAre("alpha", "beta", "gamma", "delta", "gitter", "Alpha"));
}

TEST(SshHosts, a_missing_or_linked_config_gives_no_hosts) {
    testing::TempDir home;
    EXPECT_THAT(list_ssh_config_hosts(home.path()).value(), IsEmpty());
    // The link's target holds a usable host, so "hidden" would appear in the list if the link were
    // followed.
    testing::write_text(home / "elsewhere", "Host hidden\n");
    std::filesystem::create_directories(home / ".ssh");
    std::filesystem::create_symlink(home / "elsewhere", home / ".ssh" / "config");
    EXPECT_THAT(list_ssh_config_hosts(home.path()).value(), IsEmpty());
    // The link has to go first, since writing through it would change the file it points to and
    // leave config a link.
    std::filesystem::remove(home / ".ssh" / "config");
    testing::write_text(home / ".ssh" / "config", "Host shown\n");
    EXPECT_THAT(list_ssh_config_hosts(home.path()).value(), ElementsAre("shown"));
}

} // namespace
} // namespace tamsu
