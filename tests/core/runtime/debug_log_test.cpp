/*
 * Covers appending entries to debug.log in the app's data folder: the digits put before each
 * message, the file's mode, the cut that bounds its size, and writers on several threads. An
 * append creates a missing folder and file, narrows the mode again and shortens an oversized file
 * before its entry is added. A folder that cannot be made is passed over without an error.
 */
#include "core/runtime/debug_log.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace tamsu {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

EnvState env_in(std::filesystem::path const& app_data_dir) {
    return new_app_env(app_data_dir, {}, std::nullopt, "0.6.8");
}

TEST(DebugLog, first_entry_creates_the_folder_and_the_file) {
    TempDir dir;
    auto const env = env_in(dir / "fresh/app");
    append_runtime_log(*env, "hello");
    std::string const content = read_text(dir / "fresh/app/debug.log");
    EXPECT_TRUE(std::regex_match(content, std::regex("[0-9]{13} hello\n"))) << content;
}

TEST(DebugLog, only_the_owner_may_read_it_even_when_an_older_file_was_open) {
    TempDir dir;
    auto const mode = [&] {
        struct stat status {};
        EXPECT_EQ(::stat((dir / "debug.log").c_str(), &status), 0);
        return status.st_mode & 0777;
    };
    append_runtime_log(*env_in(dir.path()), "[opencode] a line of the agent");
    EXPECT_EQ(mode(), 0600u);

    // permissions sets the mode regardless of the umask, so the file is surely open to others
    // before the next append.
    std::filesystem::permissions(dir / "debug.log", std::filesystem::perms(0644));
    append_runtime_log(*env_in(dir.path()), "[opencode] another");
    EXPECT_EQ(mode(), 0600u);
}

TEST(DebugLog, a_message_with_a_line_feed_spans_two_lines) {
    TempDir dir;
    append_runtime_log(*env_in(dir.path()), "first\nsecond");
    EXPECT_TRUE(std::regex_match(read_text(dir / "debug.log"), std::regex("[0-9]+ first\nsecond\n")));
}

TEST(DebugLog, a_file_over_four_mebibytes_is_cut_to_its_last_two) {
    constexpr std::size_t bound = 4 * 1024 * 1024;
    constexpr std::size_t kept = 2 * 1024 * 1024;
    for (std::size_t const size : {bound, bound + 1}) {
        TempDir dir;
        std::string old(size, 'a');
        // With one byte over the bound, size is 4194305 and the mark sits at index 2097153, which
        // leaves exactly 2097152 bytes from it to the end.
        old[size - kept] = 'K'; // the first byte that a cut keeps
        write_text(dir / "debug.log", old);
        append_runtime_log(*env_in(dir.path()), "new");

        std::string const content = read_text(dir / "debug.log");
        // Counts the bytes after the last a. The entry itself holds digits, a space, new and a
        // line feed, so it cannot be mistaken for old content.
        std::size_t const entry = content.size() - content.rfind('a') - 1;
        if (size == bound) {
            EXPECT_EQ(content.size(), bound + entry) << "a file of exactly 4 MiB is left alone";
        } else {
            EXPECT_EQ(content.size(), kept + entry);
            EXPECT_EQ(content.front(), 'K');
        }
        EXPECT_TRUE(content.ends_with(" new\n"));
    }
}

TEST(DebugLog, concurrent_appends_across_a_cut_lose_no_entry) {
    TempDir dir;
    // The size is past the bound, so a cut falls among the concurrent appends. The line feed ends
    // the old content; without it the first entry would share that line and not match below.
    write_text(dir / "debug.log", std::string(4 * 1024 * 1024 + 1, 'a') + "\n");
    auto const env = env_in(dir.path());
    constexpr int threads = 8;
    constexpr int per_thread = 200;
    std::vector<std::jthread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([env, t] {
            for (int i = 0; i < per_thread; ++i)
                append_runtime_log(*env, "writer " + std::to_string(t) + " entry " + std::to_string(i));
        });
    }
    // Destroying a jthread joins it, so every entry is written before the file is read.
    writers.clear();

    std::set<std::string> found;
    std::istringstream lines(read_text(dir / "debug.log"));
    std::string line;
    std::regex const entry("[0-9]+ (writer [0-9]+ entry [0-9]+)");
    std::smatch match;
    // The whole line must match, so a torn or interleaved entry is not counted.
    while (std::getline(lines, line))
        if (std::regex_match(line, match, entry))
            found.insert(match[1]);
    EXPECT_EQ(found.size(), static_cast<std::size_t>(threads * per_thread));
}

TEST(DebugLog, an_unwritable_folder_is_silently_skipped) {
    TempDir dir;
    write_text(dir / "blocker", "not a folder");
    append_runtime_log(*env_in(dir / "blocker"), "lost");
    EXPECT_EQ(read_text(dir / "blocker"), "not a folder");
}

} // namespace
} // namespace tamsu
