#pragma once

#include "tamsu/platform/net.h"
#include "tamsu/platform/process.h"
#include "tests/support/temp_dir.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tamsu::testing {

// A real OpenSSH server on a free loopback port, with its own host key, configuration and
// authorized key in a temporary folder, and a client configuration that trusts exactly that host
// key. Neither the machine's /etc/ssh nor anyone's ~/.ssh or shell start-up files are read or
// touched. The client configuration also names three hosts that fail in the ways users meet:
// "stranger" (host key not known), "nokey" (key refused) and "nowhere" (nothing listens).
class LoopbackSshd {
  public:
    // `remote_path` is the PATH of the remote shell, where fakes of remote tools go first;
    // `remote_variables` are set for every session; `login_shell`, when given, reads each command
    // in place of the user's own login shell, as it would as the user's login shell.
    explicit LoopbackSshd(std::string const& remote_path = "/usr/local/bin:/usr/bin:/bin",
                          std::map<std::string, std::string> const& remote_variables = {},
                          std::optional<std::string> const& login_shell = std::nullopt) {
        std::filesystem::path const dir = m_dir.path();
        make_key(dir / "host_key");
        make_key(dir / "client_key");
        make_key(dir / "other_key");
        std::filesystem::copy_file(dir / "client_key.pub", dir / "authorized_keys");
        m_port = platform::probe_free_loopback_port().value();
        // The remote shell is the user's login shell, which would source the machine user's
        // start-up files; a home of its own keeps their noise and stalls out of the tests.
        std::filesystem::create_directories(dir / "home");
        std::string set_env = "HOME=" + (dir / "home").string() + " PATH=" + remote_path;
        for (auto const& [name, value] : remote_variables)
            set_env += " " + name + "=" + value;
        write_text(dir / "sshd_config",
                   "Port " + std::to_string(m_port) + "\nListenAddress 127.0.0.1\nHostKey " +
                       (dir / "host_key").string() + "\nAuthorizedKeysFile " +
                       (dir / "authorized_keys").string() +
                       "\nPidFile none\nStrictModes no\nUsePAM no\n"
                       "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                       "PermitRootLogin prohibit-password\nSetEnv " +
                       set_env + "\n" +
                       (login_shell ? "ForceCommand " + *login_shell + " -c \"$SSH_ORIGINAL_COMMAND\"\n"
                                    : std::string()));
        write_text(dir / "known_hosts",
                   "[127.0.0.1]:" + std::to_string(m_port) + " " + read_text(dir / "host_key.pub"));
        write_text(dir / "empty_known_hosts", "");
        std::string const user = getpwuid(::getuid())->pw_name;
        std::string const common = "  User " + user +
                                   "\n  IdentitiesOnly yes\n  GlobalKnownHostsFile /dev/null\n" +
                                   "  PasswordAuthentication no\n  LogLevel ERROR\n";
        std::string const port = std::to_string(m_port);
        // Identity files add up over the blocks that match, so each host names its own here.
        std::string const client_key = "  IdentityFile " + (dir / "client_key").string() + "\n";
        write_text(dir / "ssh_config",
                   "Host stranger\n  HostName 127.0.0.1\n" + client_key + "  UserKnownHostsFile " +
                       (dir / "empty_known_hosts").string() +
                       "\nHost nokey\n  HostName 127.0.0.1\n  IdentityFile " + (dir / "other_key").string() +
                       "\nHost nowhere\n  HostName 127.0.0.1\n  Port 1\n" + client_key + "Host 127.0.0.1\n" +
                       client_key + "Host *\n  Port " + port + "\n  UserKnownHostsFile " +
                       (dir / "known_hosts").string() + "\n" + common);
        // The privilege separation folder that the distribution's service makes at boot; sshd
        // started as root wants it.
        if (::geteuid() == 0)
            std::filesystem::create_directories("/run/sshd");
        platform::ProcessOptions options;
        options.program = "/usr/sbin/sshd";
        options.arguments = {"-D", "-e", "-f", (dir / "sshd_config").string()};
        options.stderr_mode = platform::Stdio::Null;
        m_server = platform::spawn_process(options).value();
        wait_until_listening();
        write_text(dir / "bin" / "ssh",
                   "#!/bin/sh\nexec /usr/bin/ssh -F '" + (dir / "ssh_config").string() + "' \"$@\"\n");
        std::filesystem::permissions(dir / "bin" / "ssh", std::filesystem::perms::owner_all);
    }

    std::filesystem::path client_config() const { return m_dir / "ssh_config"; }
    // A folder holding an `ssh` that is the real client with this configuration, for PATH.
    std::filesystem::path client_bin() const { return m_dir / "bin"; }
    std::uint16_t port() const { return m_port; }

  private:
    void make_key(std::filesystem::path const& key) {
        platform::ProcessOptions options;
        options.program = "ssh-keygen";
        options.arguments = {"-q", "-t", "ed25519", "-N", "", "-f", key.string()};
        auto const made = platform::run_captured(options, std::chrono::seconds(30));
        ASSERT_TRUE(made && made->status.success());
    }

    void wait_until_listening() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(m_port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool const connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            if (connected)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "sshd did not start listening";
    }

    TempDir m_dir;
    std::uint16_t m_port = 0;
    std::optional<platform::ChildProcess> m_server;
};

} // namespace tamsu::testing
