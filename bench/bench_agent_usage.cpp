// How the agent usage scan compares with wc -l reading the same logs: 200 MB of generated Claude
// Code and Codex JSON Lines logs, mostly lines without usage as the real logs have them. The scan
// should be bound by reading, so the ratio says what the parsing of the usage lines costs.
#include "bench/harness.h"
#include "core/usage/usage_report.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// 40 files for each of two agents at 2.5 MB each make the 200 MB named in the printed result.
constexpr int files_per_agent = 40;
constexpr std::size_t bytes_per_file = 2'500'000;

// One log of at least bytes_per_file, overshooting by less than a line. Every fourth line is an
// assistant message with usage, the others are tool results padded with 1,800 characters. The id
// joins file and line number, as in "3-7", so no two messages share one across the files.
std::string claude_lines(int file) {
    std::string const tool_output(1'800, 'x');
    std::string text;
    for (int line = 0; text.size() < bytes_per_file; ++line) {
        std::string const id = std::to_string(file) + "-" + std::to_string(line);
        if (line % 4 == 3)
            text += R"({"parentUuid":"p","type":"assistant","uuid":"u)" + id +
                    R"(","timestamp":"2025-06-02T10:00:00.000Z","requestId":"req_)" + id +
                    R"(","message":{"id":"msg_)" + id +
                    R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929",)"
                    R"("content":[{"type":"text","text":"Done."}],"usage":{"input_tokens":12,)"
                    R"("cache_creation_input_tokens":400,"cache_read_input_tokens":30000,)"
                    R"("cache_creation":{"ephemeral_5m_input_tokens":400,"ephemeral_1h_input_tokens":0},)"
                    R"("output_tokens":250}}})"
                    "\n";
        else
            text += R"({"parentUuid":"p","type":"user","uuid":"u)" + id +
                    R"(","timestamp":"2025-06-02T10:00:00.000Z","message":{"role":"user","content":[{"type":)"
                    R"("tool_result","content":")" +
                    tool_output + "\"}]}}\n";
    }
    return text;
}

// The model is named once, in the opening turn_context line; the token_count lines after it carry
// none. Every fifth line of the loop reports usage, the others are padded reasoning.
std::string codex_lines(int file) {
    std::string const reasoning(1'400, 'y');
    std::string text =
        R"({"timestamp":"2025-06-02T10:00:00.000Z","type":"turn_context","payload":{"model":"gpt-5-codex"}})"
        "\n";
    for (int line = 0; text.size() < bytes_per_file; ++line) {
        if (line % 5 == 4)
            text +=
                R"({"timestamp":"2025-06-02T10:00:0)" + std::to_string(file % 10) +
                R"(.000Z","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":)"
                R"({"input_tokens":900000,"output_tokens":9000},"last_token_usage":{"input_tokens":30000,)"
                R"("cached_input_tokens":28000,"output_tokens":300,"reasoning_output_tokens":100,"total_tokens":30300}},)"
                R"("rate_limits":{"primary":{"used_percent":12.0,"window_minutes":300,"resets_at":1767225600},)"
                R"("secondary":{"used_percent":30.0,"window_minutes":10080,"resets_at":1767225600},"plan_type":"plus"}}})"
                "\n";
        else
            text +=
                R"({"timestamp":"2025-06-02T10:00:00.000Z","type":"response_item","payload":{"type":"reasoning",)"
                R"("summary":[{"type":"summary_text","text":")" +
                reasoning + "\"}]}}\n";
    }
    return text;
}

// The stream is a temporary that closes at the end of the statement, so the log is written out
// before anything reads it.
void write(fs::path const& path, std::string const& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

int main() {
    using namespace tamsu;
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and `pattern`
    // then holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "tamsu-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    fs::path const home = pattern;
    std::string files;
    for (int file = 0; file < files_per_agent; ++file) {
        // The scan is handed the home folder, not a list of files, so the logs must lie in the
        // folders where it looks for them.
        fs::path const claude = home / ".claude/projects/-work" / ("s" + std::to_string(file) + ".jsonl");
        fs::path const codex = home / ".codex/sessions/2025/06/02" / ("r" + std::to_string(file) + ".jsonl");
        write(claude, claude_lines(file));
        write(codex, codex_lines(file));
        files += " " + claude.string() + " " + codex.string();
    }

    auto const round = std::chrono::milliseconds(1);
    // Besides the reading, this time includes starting a shell and wc for each call. A failing wc
    // aborts, so that a quick error is not taken for a fast run.
    double const count_lines = bench::nanoseconds_per_call(
        [&] {
            if (std::system(("wc -l" + files + " > /dev/null").c_str()) != 0)
                std::abort();
        },
        round);
    // Runs over the same files as wc, inside this process, so no process start is part of its
    // time.
    double const scan = bench::nanoseconds_per_call(
        [&] { bench::keep(collect_agent_usage(home, std::nullopt, 0, 0)); }, round);
    bench::print_ratio("agent_usage (200 MB of logs)", scan, "wc -l, same files", count_lines);
    // Comes after both measurements, since each call reads the files again.
    fs::remove_all(home);
}
