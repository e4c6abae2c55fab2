/*
 * Drives the provenance commands through a command harness and checks both their replies and what
 * they leave on disk. The fixture makes a workspace folder and names it as active in the harness's
 * app data; a test then writes files, calls record_provenance or record_run, and reads the result
 * back through list_provenance, the artifact commands or the raw .veyra/provenance.jsonl. The
 * replies, that log and the version numbers must agree. Settings written under runtime/ and
 * replaced hooks have to be in place before the call that depends on them.
 */
#include "core/provenance/provenance_record.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"
#include "tests/support/command_harness.h"

#include <chrono>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <set>

namespace tamsu {
namespace {

using testing::CommandHarness;
using testing::read_text;
using testing::write_text;

class ProvenanceCommands : public ::testing::Test {
  protected:
    // Commands called with a relative path and no root resolve it against the folder named in
    // active-workspace.txt, so the folder and this setting must exist before a test makes its
    // first call.
    ProvenanceCommands() {
        std::filesystem::create_directories(workspace);
        write_text(harness.app_data_dir() / "runtime/active-workspace.txt", workspace.string());
    }

    CommandHarness harness;
    // Initialised from harness.root(), so it must stay declared after harness: members are built
    // in declaration order.
    std::filesystem::path workspace = harness.root() / "ws";
};

TEST_F(ProvenanceCommands, the_reply_is_the_appended_line_and_lists_read_it_back) {
    write_text(workspace / "data/out.csv", "a,b\n1,2\n");
    auto const reply = harness.call("record_provenance", {{"path", "data/out.csv"},
                                                          {"tool", "write"},
                                                          {"sessionId", "ses_1"},
                                                          {"model", nullptr},
                                                          {"content", "a,b\n1,2\n"}});
    ASSERT_TRUE(reply) << reply.error().text();
    std::string const line = read_text(workspace / ".veyra/provenance.jsonl");
    // Comparing with the whole file, newline included, also proves that the call appended exactly
    // one line.
    EXPECT_EQ(to_compact_json(*reply) + "\n", line);
    EXPECT_EQ((*reply)["version"], 1);
    // The null model passed above is left out of the record rather than stored as null.
    EXPECT_FALSE(reply->contains("model"));
    ASSERT_TRUE(reply->contains("env"));
    EXPECT_EQ((*reply)["env"]["app"], env_state(harness.app())->version);
    // The version goes before the extension and the folder is kept: data/out.csv at version 1
    // becomes data/out.v1.csv under .veyra/versions.
    EXPECT_EQ((*reply)["snapshot"]["path"], ".veyra/versions/data/out.v1.csv");

    // Recorded by relative path, listed by absolute path: both forms must lead to the same record.
    auto const listed = harness.call("list_provenance", {{"path", (workspace / "data/out.csv").string()}});
    ASSERT_TRUE(listed);
    EXPECT_EQ(to_compact_json(*listed), "[" + to_compact_json(*reply) + "]");
    // A path without records is an empty list, not an error, while a path that climbs out of the
    // workspace is refused.
    EXPECT_EQ(to_compact_json(*harness.call("list_provenance", {{"path", "never.txt"}})), "[]");
    EXPECT_EQ(harness.call("list_provenance", {{"path", "../x"}}).error().text(),
              "path must stay inside the workspace");

    EXPECT_EQ(harness.call("read_env_lockfile", {{"hash", "../../x"}}).error().text(), "invalid lockfile id");
}

// A wheel written by hand (no build tools, no index), installed offline into a fresh virtual
// environment: the interpreter then always has one package to name.
constexpr char const* make_venv_with_a_package = R"(
import base64, hashlib, pathlib, subprocess, sys, zipfile
root = pathlib.Path(sys.argv[1])
files = {
    "tamsu_fixture/__init__.py": b"",
    "tamsu_fixture-1.0.dist-info/METADATA": b"Metadata-Version: 2.1\nName: tamsu-fixture\nVersion: 1.0\n",
    "tamsu_fixture-1.0.dist-info/WHEEL":
        b"Wheel-Version: 1.0\nGenerator: tests\nRoot-Is-Purelib: true\nTag: py3-none-any\n",
}
def digest(data):
    return base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
record = "".join(f"{name},sha256={digest(data)},{len(data)}\n" for name, data in files.items())
record += "tamsu_fixture-1.0.dist-info/RECORD,,\n"
wheel = root / "tamsu_fixture-1.0-py3-none-any.whl"
with zipfile.ZipFile(wheel, "w") as archive:
    for name, data in files.items():
        archive.writestr(name, data)
    archive.writestr("tamsu_fixture-1.0.dist-info/RECORD", record)
subprocess.run([sys.executable, "-m", "venv", str(root / "venv")], check=True)
subprocess.run([str(root / "venv/bin/python3"), "-m", "pip", "install", "--no-index", "--no-deps",
                "--disable-pip-version-check", "--quiet", "--find-links", str(root), "tamsu-fixture"], check=True)
)";

// Runs the script above with a system python3 to build a virtual environment under the harness
// root, points python-path.txt at its interpreter, then follows the package hash from the recorded
// env to the lockfile text.
TEST_F(ProvenanceCommands, the_set_interpreters_packages_are_recorded_and_their_lockfile_reads_back) {
    auto const python = platform::find_on_path_in("python3", "/usr/bin:/usr/local/bin");
    ASSERT_TRUE(python) << "the distribution's python3";
    platform::ProcessOptions made;
    made.program = *python;
    made.arguments = {"-c", make_venv_with_a_package, harness.root().string()};
    // Captures stderr so that a failing script shows its Python traceback in the assertion message
    // below.
    made.stderr_mode = platform::Stdio::Pipe;
    auto const ran = platform::run_captured(made, std::chrono::minutes(10));
    ASSERT_TRUE(ran) << ran.error().text();
    ASSERT_TRUE(ran->status.success()) << ran->stderr_text;
    // Must be written before record_provenance runs, since the packages are expected to come from
    // this interpreter and not from the system one that built the environment.
    write_text(harness.app_data_dir() / "runtime/python-path.txt",
               (harness.root() / "venv/bin/python3").string());

    write_text(workspace / "out.txt", "x");
    auto const reply = harness.call("record_provenance", {{"path", "out.txt"}, {"tool", "write"}});
    ASSERT_TRUE(reply) << reply.error().text();
    ASSERT_TRUE(reply->at("env").contains("packages")) << to_compact_json(*reply);
    // The environment also holds the pip that did the install, yet the count is 1 and the lockfile
    // has a single line, so pip itself is not listed.
    EXPECT_EQ((*reply)["env"]["packages"]["count"], 1);
    auto const lockfile = harness.call("read_env_lockfile", {{"hash", (*reply)["env"]["packages"]["hash"]}});
    ASSERT_TRUE(lockfile) << lockfile.error().text();
    EXPECT_EQ(lockfile->get<std::string>(), "tamsu-fixture==1.0");
}

// Starts eight recordings of the same file without waiting in between, so numbering a version and
// appending its line must act as one step across calls.
TEST_F(ProvenanceCommands, concurrent_recordings_of_one_file_get_consecutive_versions) {
    write_text(workspace / "shared.txt", "x");
    std::vector<std::future<Result<Json>>> calls;
    for (int index = 0; index < 8; ++index) {
        Payload payload;
        payload.json = {{"path", "shared.txt"}, {"tool", "write"}};
        calls.push_back(harness.call_async("record_provenance", payload));
    }
    // A set drops duplicates: if two calls both got version 3, it would hold fewer than eight
    // numbers and the comparison below would fail. Completion order does not matter.
    std::set<std::uint32_t> versions;
    for (auto& call : calls) {
        auto const reply = call.get();
        ASSERT_TRUE(reply) << reply.error().text();
        versions.insert((*reply)["version"].get<std::uint32_t>());
    }
    EXPECT_EQ(versions, (std::set<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Distinct replies are not enough; the log must also parse into eight records, with no line
    // lost or overwritten.
    EXPECT_EQ(read_provenance_log(workspace / ".veyra/provenance.jsonl").value().size(), 8u);
}

// An editor's save names the file in its root scope; the version goes to the project that holds
// the file, where its History reads it, not to whichever project is active.
TEST_F(ProvenanceCommands, a_save_in_a_scope_is_a_version_in_the_workspace_holding_the_file) {
    auto const base = harness.root() / "base";
    auto const mine = base / "projects/kinetics";
    auto const active = base / "projects/other";
    // The active project gets no file of its own, so its folder is made here.
    std::filesystem::create_directories(active);
    write_text(harness.app_data_dir() / "runtime/base-workspace.txt", base.string());
    // Replaces the active workspace set by the fixture, making the active project a sibling of the
    // one that holds fit.py.
    write_text(harness.app_data_dir() / "runtime/active-workspace.txt", active.string());
    write_text(mine / "fit.py", "print(1)\n");
    write_text(base / "top.md", "# top\n");

    // One save: the root scope and path sent, the workspace expected to own the version, and the
    // path expected in its record. An empty recorded path means the save must be refused.
    struct Case {
        std::string root;
        std::string path;
        std::filesystem::path workspace;
        std::string recorded;
    };
    // In the first case projects/kinetics/fit.py, relative to the base, is recorded as fit.py in
    // the kinetics project. top.md lies in no project and stays with the base. The third reaches
    // the same fit.py by climbing out of the active project and is refused.
    for (auto const& saved :
         {Case{"base", "projects/kinetics/fit.py", mine, "fit.py"}, Case{"base", "top.md", base, "top.md"},
          Case{"workspace", "../kinetics/fit.py", active, ""}}) {
        auto const reply = harness.call(
            "record_provenance",
            {{"path", saved.path}, {"tool", "manual-edit"}, {"content", "x"}, {"root", saved.root}});
        if (saved.recorded.empty()) {
            EXPECT_FALSE(reply) << saved.path;
            continue;
        }
        ASSERT_TRUE(reply) << saved.path << ": " << reply.error().text();
        EXPECT_EQ((*reply)["path"], saved.recorded);
        auto const history = harness.call(
            "artifact_history_cmd", {{"workspace", saved.workspace.string()}, {"path", saved.recorded}});
        ASSERT_TRUE(history) << history.error().text();
        ASSERT_EQ(history->size(), 1u) << to_compact_json(*history);
        EXPECT_EQ((*history)[0]["tool"], "manual-edit");
    }
    // Neither the saves made through the base scope nor the refused one may leave a log in the
    // active project.
    EXPECT_FALSE(std::filesystem::exists(active / ".veyra/provenance.jsonl"));
}

// Wall-clock milliseconds since the epoch, the unit used for startedAt and endedAt of a run.
std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

// Keeps the order of the records, so the callers check sorting as well as content.
std::vector<std::uint32_t> versions_of(Json const& records) {
    std::vector<std::uint32_t> versions;
    for (auto const& record : records)
        versions.push_back(record["version"].get<std::uint32_t>());
    return versions;
}

// The log only grows: one far past what a single read takes in still numbers, lists and versions
// a run's outputs, and the runs index tells the same history.
TEST_F(ProvenanceCommands, a_log_past_64_mib_keeps_recording_and_listing) {
    write_text(harness.app_data_dir() / "runtime/base-workspace.txt", harness.root().string());
    std::filesystem::create_directories(workspace / ".veyra");
    {
        // The enclosing block closes the stream, flushing the log before its size is measured and
        // before a command appends to it.
        std::ofstream log(workspace / ".veyra/provenance.jsonl", std::ios::binary);
        auto const line = [&](std::string path, std::uint32_t version, std::size_t log_size) {
            ProvenanceRecord record;
            record.path = std::move(path);
            record.version = version;
            record.ts = 1;
            record.tool = "write";
            record.log = std::string(log_size, 'x');
            log << provenance_record_json(record) << '\n';
        };
        line("notes.md", 1, 10);
        // Lines that hold no record make the size quickly: every reader passes over them.
        for (int index = 0; index < 70; ++index) {
            // Seventy lines of 1 MiB pass the 64 MiB mark. Version 1 sits before them and version
            // 2 about 36 MiB in, so reading just the last 64 MiB would miss version 1.
            log << std::string(1u << 20, '#') << '\n';
            if (index == 35)
                line("notes.md", 2, 10);
        }
        // A valid record whose single line exceeds 1 MiB. It belongs to another path, so the next
        // version of notes.md is still 3.
        line("filler.txt", 1, 1u << 20);
    }
    ASSERT_GT(std::filesystem::file_size(workspace / ".veyra/provenance.jsonl"), 64u << 20);

    write_text(workspace / "notes.md", "# notes\n");
    // An hour-old modification time keeps notes.md outside the run window opened below, which
    // reaches back only five seconds; a further version of it would break the last checks.
    std::filesystem::last_write_time(workspace / "notes.md",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    auto const saved = harness.call("record_provenance", {{"path", "notes.md"}, {"tool", "manual-edit"}});
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ((*saved)["version"], 3);
    auto const history = harness.call("list_provenance", {{"path", "notes.md"}});
    ASSERT_TRUE(history) << history.error().text();
    EXPECT_EQ(versions_of(*history), (std::vector<std::uint32_t>{1, 2, 3}));

    // The window runs from five seconds before the output is written to five seconds after the
    // call, leaving slack for clock and file time differences.
    std::uint64_t const started = now_ms() - 5000;
    write_text(workspace / "results/out.csv", "1\n");
    auto const run = harness.call("record_run", {{"command", "python fit.py"},
                                                 {"status", "ok"},
                                                 {"startedAt", started},
                                                 {"endedAt", now_ms() + 5000}});
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_FALSE(run->contains("unversioned")) << to_compact_json(*run);
    auto const output = harness.call("list_provenance", {{"path", "results/out.csv"}});
    ASSERT_TRUE(output) << output.error().text();
    ASSERT_EQ(output->size(), 1u);
    EXPECT_EQ((*output)[0]["runId"], (*run)["runId"]);

    Json const args = {{"workspace", workspace.string()}, {"path", "notes.md"}};
    auto const indexed = harness.call("artifact_versions_cmd", args);
    ASSERT_TRUE(indexed) << indexed.error().text();
    // The index answers newest first, whereas list_provenance above answers in log order.
    EXPECT_EQ(versions_of(*indexed), (std::vector<std::uint32_t>{3, 2, 1}));
    EXPECT_EQ(to_compact_json(*harness.call("artifact_history_cmd", args)), to_compact_json(*history));
}

// What refuses a version is answered, never dropped: a save gets the error, and a run that was
// recorded names each output left without a version and why.
TEST_F(ProvenanceCommands, refused_versions_are_answered_with_their_reason) {
    write_text(workspace / "notes.md", "x");
    // A directory where the log should be makes reading and appending fail without relying on file
    // permissions.
    std::filesystem::create_directories(workspace / ".veyra/provenance.jsonl");
    auto const saved = harness.call("record_provenance", {{"path", "notes.md"}, {"tool", "manual-edit"}});
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().text().find("not a regular file"), std::string::npos) << saved.error().text();

    write_text(workspace / "out.csv", "1\n");
    auto const run = harness.call("record_run", {{"command", "python fit.py"},
                                                 {"status", "ok"},
                                                 {"startedAt", now_ms() - 5000},
                                                 {"endedAt", now_ms() + 5000}});
    ASSERT_TRUE(run) << run.error().text();
    ASSERT_TRUE(run->contains("unversioned")) << to_compact_json(*run);
    // Checks membership instead of equality, because notes.md was also written within the run
    // window and may be named too.
    std::set<std::string> named;
    for (auto const& output : (*run)["unversioned"]) {
        named.insert(output["path"].get<std::string>());
        EXPECT_NE(output["reason"].get<std::string>().find("not a regular file"), std::string::npos)
            << to_compact_json(output);
    }
    EXPECT_TRUE(named.contains("out.csv")) << to_compact_json(*run);
}

// A save hands its snapshot to the snapshot thread, whose pause joins a burst of saves into one;
// it never commits one itself while the editor waits.
TEST_F(ProvenanceCommands, a_save_queues_its_snapshot_and_takes_none) {
    int taken = 0;
    std::vector<std::filesystem::path> queued;
    // The hooks capture locals by reference while the harness outlives the test body, so no call
    // may still be running when the test ends.
    auto& hooks = env_state(harness.app())->workspace_hooks;
    hooks.snapshot_workspace = [&](std::filesystem::path const&, std::string_view) -> Result<void> {
        ++taken;
        return {};
    };
    hooks.queue_snapshot_path = [&](std::filesystem::path const& folder) { queued.push_back(folder); };
    write_text(workspace / "notes.md", "x");
    for (int save = 0; save < 3; ++save)
        ASSERT_TRUE(harness.call("record_provenance", {{"path", "notes.md"}, {"tool", "manual-edit"}}));
    EXPECT_EQ(taken, 0);
    // Three saves of one file queue three entries; merging them is left to whatever drains the
    // queue.
    EXPECT_EQ(queued.size(), 3u);
}

// Leaves out the required tool argument; the error must name it in backticks.
TEST_F(ProvenanceCommands, refuses_malformed_arguments_by_name) {
    auto const refused = harness.call("record_provenance", {{"path", "a"}});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("`tool`"), std::string::npos) << refused.error().text();
}

} // namespace
} // namespace tamsu
