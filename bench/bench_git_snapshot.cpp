// A workspace snapshot after one changed file in a 10,000-file workspace, against the three git
// runs that commit the same change by hand (add, write-tree, commit-tree) in a copy of the tree.
#include "bench/harness.h"
#include "core/snapshots/git_runs.h"
#include "core/snapshots/git_snapshot.h"
#include "tamsu/platform/process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds two trees with the same contents, snapshots one, commits the other with git commands, and
// then times a one-file change on each side. The first snapshot and the first commit happen before
// the clock starts, so the timed rounds measure follow-up work on a tree that is already stored.
// Both lambdas take the round number and share the trees set up in main.
constexpr int folder_count = 100;
constexpr int files_per_folder = 100;

void make_tree(fs::path const& root) {
    for (int folder = 0; folder < folder_count; ++folder) {
        fs::path const dir = root / ("d" + std::to_string(folder));
        fs::create_directories(dir);
        for (int file = 0; file < files_per_folder; ++file)
            std::ofstream(dir / ("f" + std::to_string(file) + ".txt"))
                << "line " << folder << ' ' << file << '\n';
    }
}

// Returns what git printed without its trailing newlines, so that an object id can go straight
// into the next command's arguments. A failed run aborts the benchmark.
std::string git(fs::path const& folder, std::vector<std::string> arguments) {
    auto options = tamsu::git_snapshot_env(folder);
    options.arguments = std::move(arguments);
    auto ran = tamsu::platform::run_captured(options);
    if (!ran || !ran->status.success())
        std::abort();
    auto text = ran->stdout_text;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

int main() {
    using namespace tamsu;
    std::string pattern = (fs::temp_directory_path() / "tamsu-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    fs::path const root = pattern;
    fs::path const workspace = root / "workspace";
    fs::path const by_hand = root / "by-hand";
    make_tree(workspace);
    make_tree(by_hand);

    if (!snapshot_workspace(workspace, "first").value_or(false))
        return 1;
    git(by_hand, {"init", "-q"});
    git(by_hand, {"add", "-A", "--", "."});
    // The inner call runs first and yields the tree id. commit-tree moves no branch, so the new
    // commit's id has to be kept here as the next round's parent.
    std::string parent = git(by_hand, {"commit-tree", git(by_hand, {"write-tree"}), "-m", "first"});

    auto const by_hand_change = [&](int round) {
        // The round number makes the content differ from the round before, so there is a change to
        // store.
        std::ofstream(by_hand / "d7" / "f7.txt") << "change " << round << '\n';
        git(by_hand, {"add", "-A", "--", "."});
        parent = git(by_hand, {"commit-tree", git(by_hand, {"write-tree"}), "-m", "change", "-p", parent});
    };
    auto const snapshot_change = [&](int round) {
        std::ofstream(workspace / "d7" / "f7.txt") << "change " << round << '\n';
        if (!snapshot_workspace(workspace, "change").value_or(false))
            std::abort();
    };
    auto const times = bench::interleaved_medians(15, snapshot_change, by_hand_change);
    double const candidate = times.candidate_ns;
    double const reference = times.reference_ns;
    bench::print_ratio("snapshot_workspace (10,000 files, 1 changed)", candidate,
                       "git add + write-tree + commit-tree", reference);

    fs::remove_all(root);
    return 0;
}
