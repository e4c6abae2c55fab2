// `list_dir` of a folder of 100,000 files, called as the page calls it and written out as the
// text the page receives, against find(1) printing the same facts as a whole process. Beside the
// time, the most memory the listing takes above the application at rest.
#include "bench/bench_application.h"
#include "bench/harness.h"
#include "bench/memory_use.h"
#include "tamsu/platform/process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Also the number of entries the listing is checked against.
constexpr int file_count = 100'000;

void make_folder(fs::path const& folder) {
    fs::create_directories(folder);
    // Creates empty files f0.txt to f99999.txt, closing each at once so that the process does not
    // run out of descriptors.
    for (int file = 0; file < file_count; ++file)
        ::close(::open((folder / ("f" + std::to_string(file) + ".txt")).c_str(), O_WRONLY | O_CREAT, 0644));
}

} // namespace

int main() {
    using namespace tamsu;
    std::string pattern = (fs::temp_directory_path() / "tamsu-bench-listing-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    fs::path const root = pattern;
    fs::path const base = root / "workspace";
    make_folder(base / "big");

    auto app = bench::new_application(root);
    // Makes the scratch folder the base, so that the relative path "big" names the folder just
    // filled.
    bench::call(*app, "set_workspace_base", {{"path", base.string()}});

    std::size_t answer_bytes = 0;
    auto const listing = [&] {
        std::string const text = bench::call_for_page_text(*app, "list_dir", {{"rel", "big"}});
        // Each file is one JSON object and no name contains a brace, so the braces count the
        // entries. A short answer, or one wrapped in a further object, aborts the run.
        if (std::count(text.begin(), text.end(), '{') != file_count)
            std::abort();
        answer_bytes = text.size();
        bench::keep(text);
    };

    // Taken once the application is set up but before the first listing, so that the difference to
    // the peak is the listing's own. The peak is reset after this reading and read before the
    // timed runs.
    long const rest_kilobytes = bench::resident_kilobytes();
    bench::reset_peak_memory();
    listing();
    long const peak_kilobytes = bench::peak_resident_kilobytes();

    std::string const folder = (base / "big").string();
    auto const find_list = [&] {
        platform::ProcessOptions options;
        options.program = "find";
        // No shell is involved: find receives the backslash and the n as two characters and makes
        // the line break itself.
        options.arguments = {folder, "-maxdepth", "1", "-printf", "%f %s %T@\\n"};
        auto const ran = platform::run_captured(options);
        if (!ran || !ran->status.success()) {
            std::fprintf(stderr, "the reference program find failed or is missing\n");
            std::abort();
        }
    };
    auto const times = bench::interleaved_medians(
        21, [&](int) { listing(); }, [&](int) { find_list(); });
    bench::print_ratio("list_dir (100,000 files)", times.candidate_ns,
                       "find -maxdepth 1 -printf, same folder", times.reference_ns);
    std::printf("list_dir (100,000 files): %ld KB resident at rest, %+ld KB at the listing's peak, %zu bytes "
                "answered\n",
                rest_kilobytes, peak_kilobytes - rest_kilobytes, answer_bytes);
    // The application's folders lie under `root`, so it is ended before they are removed.
    app.reset();
    fs::remove_all(root);
}
