/*
 * Tells whether a ref is broken and finds a commit its history can go on from. It reads the ref,
 * packed-refs and log files under .git directly and runs git only to check that an id leads to a
 * commit; both the damage check and the backward walk through the log rest on that one test.
 */
#include "core/snapshots/damaged_ref.h"

#include "core/snapshots/loose_ref.h"
#include "core/support/files.h"

#include <string_view>
#include <vector>

namespace tamsu {

namespace {

// An empty result means the id is sound. Its form is checked first, so other text never reaches
// git's command line.
std::string damage_of_id(WorkspaceGit const& git, std::string_view id) {
    if (!is_object_id(id))
        return "cannot be read";
    if (readable_commit(git, std::string(id)))
        return {};
    return "names " + std::string(id) + ", which is no commit that can be read";
}

// The id the packed-refs file gives the ref, or none when it lists no such ref.
std::optional<std::string> packed_id(std::filesystem::path const& git_folder, std::string_view ref) {
    constexpr std::uint64_t packed_limit = 256ull << 20;
    auto const packed = read_file(git_folder / "packed-refs", packed_limit);
    if (!packed)
        return std::nullopt;
    std::string_view rest = *packed;
    while (!rest.empty()) {
        std::size_t const end = rest.find('\n');
        auto const line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t const blank = line.find(' ');
        // The whole rest of the line must equal the ref, so a longer name with the same start does
        // not match.
        if (blank != std::string_view::npos && line.substr(blank + 1) == ref)
            return std::string(line.substr(0, blank));
    }
    return std::nullopt;
}

} // namespace

bool readable_commit(WorkspaceGit const& git, std::string const& id) {
    auto options = git.options;
    // The ^{commit} suffix makes git fail for the id of a tree or blob, not only for a missing
    // object.
    options.arguments.insert(options.arguments.end(), {"cat-file", "-e", id + "^{commit}"});
    auto ran = run_git_captured(std::move(options), git_time_limit());
    return ran && ran->status.success();
}

std::optional<std::string> ref_damage(WorkspaceGit const& git, std::string const& ref) {
    auto const git_folder = git.workspace / ".git";
    std::string damage;
    // As in git, a loose file hides the packed entry, so packed-refs counts only when there is
    // none.
    if (exists_itself(git_folder / ref)) {
        constexpr std::uint64_t ref_limit = 4096;
        auto const text = read_file(git_folder / ref, ref_limit);
        std::string_view id = text ? std::string_view(*text) : std::string_view();
        if (id.ends_with('\n'))
            id.remove_suffix(1);
        damage = text ? damage_of_id(git, id) : "cannot be read";
    } else if (auto const id = packed_id(git_folder, ref)) {
        damage = damage_of_id(git, *id);
    }
    if (damage.empty())
        return std::nullopt;
    return damage;
}

std::optional<std::string> last_readable_logged_commit(WorkspaceGit const& git, std::string const& ref) {
    constexpr std::uint64_t log_limit = 64ull << 20;
    auto const log = read_file(git.workspace / ".git" / "logs" / ref, log_limit);
    if (!log)
        return std::nullopt;
    // Each line: the old id, the new id, who, when and why; the newest last.
    std::vector<std::string_view> candidates;
    std::string_view rest = *log;
    while (!rest.empty()) {
        std::size_t const end = rest.find('\n');
        auto const line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t const first = line.find(' ');
        if (first == std::string_view::npos)
            continue;
        std::size_t const second = line.find(' ', first + 1);
        candidates.push_back(line.substr(0, first));
        // With 40-digit ids, first is 40 and second 81, giving 81 - 40 - 1 = 40 characters from
        // offset 41. Without a second blank, substr stops at the line's end.
        candidates.push_back(line.substr(first + 1, second - first - 1));
    }
    // Going backwards, a line's new id is tried before its old one. The all-zero id git logs when
    // a ref is created is skipped without a git run.
    for (auto at = candidates.rbegin(); at != candidates.rend(); ++at) {
        if (is_object_id(*at) && at->find_first_not_of('0') != std::string_view::npos &&
            readable_commit(git, std::string(*at)))
            return std::string(*at);
    }
    return std::nullopt;
}

} // namespace tamsu
