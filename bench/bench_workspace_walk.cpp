// How the folder listing and the bounded file search compare with find(1) reading the same
// entries, over a generated tree of 100,000 files. Each find run includes the start of its shell.
#include "bench/harness.h"
#include "core/workspace/listing.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int folder_count = 100;
constexpr int files_per_folder = 1'000;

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

void run_quietly(std::string const& command) {
    if (std::system((command + " > /dev/null").c_str()) != 0)
        std::abort();
}

} // namespace

int main() {
    using namespace tamsu;
    std::string pattern = (fs::temp_directory_path() / "tamsu-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    fs::path const root = pattern;
    make_tree(root);

    // The search stops after 10,000 entries: the root's 100 folders and about ten of them.
    std::string first_ten;
    for (int folder = 0; folder < 10; ++folder)
        first_ten += " " + (root / folder_name(folder)).string();
    double const find_search =
        bench::nanoseconds_per_call([&] { run_quietly("find" + first_ten + " -name absent.txt"); });
    double const search =
        bench::nanoseconds_per_call([&] { bench::keep(find_workspace_file(root, "absent.txt")); });
    bench::print_ratio("resolve_artifact (10,000-entry walk)", search, "find -name, 10,000 entries",
                       find_search);

    fs::path const listed = root / folder_name(0);
    double const find_list = bench::nanoseconds_per_call(
        [&] { run_quietly("find " + listed.string() + " -maxdepth 1 -printf '%y %s %T@ %f\\n'"); });
    double const listing =
        bench::nanoseconds_per_call([&] { bench::keep(list_workspace_dir(root, folder_name(0))); });
    bench::print_ratio("list_dir (1,000 files)", listing, "find -printf, one folder", find_list);

    fs::remove_all(root);
}
