/*
 * Decides which texts may name a remote machine and collects such names from an ssh client
 * configuration. The reader goes through the configuration line by line and hands the names of
 * each Host line to a collector. The collector holds them back until the block ends, because a
 * HostName or User line further down can still rule out the whole block.
 */
#include "core/compute/ssh_hosts.h"

#include "core/support/ascii_text.h"
#include "core/support/log_lines.h"
#include "core/support/safe_files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <algorithm>
#include <array>

namespace tamsu {

namespace {

bool is_host_character(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '+' || character == '-' ||
           character == '.' || character == '_';
}

bool all_host_characters(std::string_view text) {
    return std::ranges::all_of(text, is_host_character);
}

// The ssh host names of the public git-hosting services, with the alternate names of those that
// have one.
constexpr std::array<std::string_view, 8> git_hosts = {
    "github.com",    "ssh.github.com",       "gitlab.com",        "altssh.gitlab.com",
    "bitbucket.org", "altssh.bitbucket.org", "ssh.dev.azure.com", "codeberg.org",
};

bool is_git_host(std::string_view name) {
    return std::ranges::any_of(
        git_hosts, [name](std::string_view host) { return equals_ignoring_ascii_case(name, host); });
}

bool is_pattern(std::string_view word) {
    return word.find_first_of("*?!") != std::string_view::npos;
}

// Keeps the names of the block being read apart from those already accepted, so that one unwanted
// line drops the names of its own block and no others.
class HostBlocks {
  public:
    // Closes the block before it opens the next one. The names move to the result unless the block
    // was left out, and a name that is already there keeps its first place. On the first call the
    // block is empty, so nothing is added.
    void start_block() {
        if (m_wanted)
            for (std::string& name : m_block)
                if (std::ranges::find(m_hosts, name) == m_hosts.end())
                    m_hosts.push_back(std::move(name));
        m_block.clear();
        m_wanted = true;
    }
    void add(std::string_view name) { m_block.emplace_back(name); }
    void leave_out() { m_wanted = false; }
    // No Host line follows the last block, so it is closed here. The result is moved out, which
    // makes this the collector's last call.
    std::vector<std::string> finish() {
        start_block();
        return std::move(m_hosts);
    }

  private:
    std::vector<std::string> m_hosts;
    std::vector<std::string> m_block;
    bool m_wanted = true;
};

} // namespace

bool is_valid_ssh_host(std::string_view host) {
    // Only the first "@" splits the text: "me@a@b" leaves the host part "a@b", which is refused
    // because "@" is not a host character.
    if (auto const at = host.find('@'); at != std::string_view::npos) {
        std::string_view const user = host.substr(0, at);
        if (user.empty() || !all_host_characters(user))
            return false;
        host = host.substr(at + 1);
    }
    return !host.empty() && host.front() != '-' && all_host_characters(host);
}

std::vector<std::string> ssh_config_hosts(std::string_view config_text) {
    HostBlocks blocks;
    for (std::string_view line : log_lines(config_text)) {
        // Without a "#" find gives npos, and substr then keeps the whole line.
        line = line.substr(0, line.find('#'));
        auto const words = split_at_white_space(line);
        if (words.empty())
            continue;
        if (equals_ignoring_ascii_case(words[0], "Host")) {
            blocks.start_block();
            for (std::size_t index = 1; index < words.size(); ++index)
                if (!is_pattern(words[index]) && is_valid_ssh_host(words[index]))
                    blocks.add(words[index]);
        } else if (equals_ignoring_ascii_case(words[0], "HostName")) {
            if (words.size() > 1 && is_git_host(words[1]))
                blocks.leave_out();
        } else if (equals_ignoring_ascii_case(words[0], "User")) {
            if (words.size() > 1 && equals_ignoring_ascii_case(words[1], "git"))
                blocks.leave_out();
        }
    }
    return blocks.finish();
}

Result<std::vector<std::string>> list_ssh_config_hosts(std::filesystem::path const& home) {
    auto ssh_folder = open_folder(home / ".ssh");
    if (!ssh_folder)
        return std::vector<std::string>{};
    auto text = read_file_at(ssh_folder->get(), "config");
    if (!text || !is_valid_utf8(*text))
        return std::vector<std::string>{};
    return ssh_config_hosts(*text);
}

} // namespace tamsu
