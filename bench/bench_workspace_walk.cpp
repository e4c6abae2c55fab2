// How the folder listing and the bounded file search compare with find(1) and fd reading the same
// entries, over a generated tree of 100,000 files. Each reference run includes the start of its
// program, started directly.
#include "bench/harness.h"
#include "core/workspace/listing.h"
#include "tamsu/platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// With files_per_folder this gives 100 × 1,000 = 100,000 files. Names are padded to three digits,
// so the count must stay at or below 1,000.
constexpr int folder_count = 100;
constexpr int files_per_folder = 1'000;

// Pads with zeros to equal length: 7 becomes "d007", 42 becomes "d042". An index of four digits
// would make the unsigned subtraction wrap round.
std::string folder_name(int index) {
    std::string name = std::to_string(index);
    return "d" + std::string(3 - name.size(), '0') + name;
}

void make_tree(fs::path const& root) {
    for (int folder = 0; folder < folder_count; ++folder) {
        fs::path const dir = root / folder_name(folder);
        fs::create_directories(dir);
        for (int file = 0; file < files_per_folder; ++file)
            ::close(::open((dir / ("f" + std::to_string(file) + ".txt")).c_str(), O_WRONLY | O_CREAT, 0644));
    }
}

// Aborts unless the program ran and exited with success, so that the time of a failed start never
// enters a median.
void run_program(std::string program, std::vector<std::string> arguments) {
    tamsu::platform::ProcessOptions options;
    options.program = std::move(program);
    options.arguments = std::move(arguments);
    auto const ran = tamsu::platform::run_captured(options);
    if (!ran || !ran->status.success()) {
        std::fprintf(stderr, "the reference program %s failed or is missing\n", options.program.c_str());
        std::abort();
    }
}

} // namespace

int main() {
    using namespace tamsu;
    std::string pattern = (fs::temp_directory_path() / "tamsu-bench-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so the pattern is the real path only
    // after this call.
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    fs::path const root = pattern;
    make_tree(root);

    // The search stops after 10,000 entries: the root's 100 folders and about ten of them.
    std::vector<std::string> first_ten;
    for (int folder = 0; folder < 10; ++folder)
        first_ten.push_back((root / folder_name(folder)).string());
    // The files made are f0.txt to f999.txt, so this name matches none and no hit can end a search
    // early.
    auto const search = [&](int) { bench::keep(find_workspace_file(root, "absent.txt")); };
    auto const find_search = [&](int) {
        // A fresh copy each round, because the list is moved into run_program. find wants its
        // paths before the tests, whereas fd takes the pattern first.
        auto arguments = first_ten;
        arguments.insert(arguments.end(), {"-name", "absent.txt"});
        run_program("find", std::move(arguments));
    };
    auto const fd_search = [&](int) {
        // Without the first two flags fd would skip hidden entries and obey ignore files, which
        // find does not.
        std::vector<std::string> arguments{"--hidden", "--no-ignore", "--glob", "absent.txt"};
        arguments.insert(arguments.end(), first_ten.begin(), first_ten.end());
        run_program("fdfind", std::move(arguments));
    };
    // An odd count makes the median a real sample, the 21st of 41 in order.
    int const rounds = 41;
    auto times = bench::interleaved_medians(rounds, search, find_search);
    bench::print_ratio("resolve_artifact (10,000-entry walk)", times.candidate_ns, "find -name, same entries",
                       times.reference_ns);
    // The search is timed afresh beside fd, so its figure may differ from the one printed above.
    times = bench::interleaved_medians(rounds, search, fd_search);
    bench::print_ratio("resolve_artifact (10,000-entry walk)", times.candidate_ns, "fd --glob, same entries",
                       times.reference_ns);

    std::string const listed = (root / folder_name(0)).string();
    auto const listing = [&](int) { bench::keep(list_workspace_dir(root, folder_name(0))); };
    auto const find_list = [&](int) {
        // Size and modification time make find look up each file's metadata, not just its name.
        // The doubled backslash leaves \n for find to interpret.
        run_program("find", {listed, "-maxdepth", "1", "-printf", "%y %s %T@ %f\\n"});
    };
    auto const fd_list = [&](int) {
        // The "." is a pattern matching every name; without it fd would take the folder as the
        // pattern.
        run_program("fdfind", {"--hidden", "--no-ignore", "--max-depth", "1", ".", listed});
    };
    times = bench::interleaved_medians(rounds, listing, find_list);
    bench::print_ratio("list_dir (1,000 files)", times.candidate_ns, "find -printf, one folder",
                       times.reference_ns);
    times = bench::interleaved_medians(rounds, listing, fd_list);
    bench::print_ratio("list_dir (1,000 files)", times.candidate_ns, "fd, one folder (names only)",
                       times.reference_ns);

    fs::remove_all(root);
}
