/*
 * Covers reading a workspace file for preview, first through read_workspace_file on temporary
 * folders and then through the commands read_artifact and read_detached_artifact. Most checks
 * compare the whole compact JSON or the exact error text, which fixes field order, escaping, type
 * and encoding together. The files stand for the size limit, for devices and pipes, for text and
 * binary contents, and for paths that lead out of the workspace.
 */
#include "core/workspace/artifact_reader.h"
#include "tests/support/command_harness.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;

// Turns both outcomes into one string, so a single comparison covers success and failure and a
// mismatch prints what really came back. JSON of an answer starts with a brace and cannot be
// confused with the "error: " prefix.
std::string answer_text(Result<ArtifactContent> const& answer) {
    return answer ? to_compact_json(to_json(*answer)) : "error: " + answer.error().text();
}

void write_bytes(fs::path const& path, std::size_t count) {
    std::ofstream out(path, std::ios::binary);
    std::string const block(1 << 20, 'a');
    // The step runs after the write, so both take the same minimum of what is left. For 26,214,401
    // bytes that is 25 blocks of 1 MiB and a last one of a single byte; a count of 0 leaves an
    // empty file.
    for (std::size_t left = count; left > 0; left -= std::min(left, block.size()))
        out.write(block.data(), static_cast<std::streamsize>(std::min(left, block.size())));
}

TEST(ReadWorkspaceFile, reads_up_to_25_mib_and_refuses_one_byte_more) {
    testing::TempDir root;
    // 25 x 1,048,576 = 26,214,400, and a file of exactly that size is still read.
    write_bytes(root / "limit.log", 26'214'400);
    write_bytes(root / "over.log", 26'214'401);
    auto const at_limit = read_workspace_file(root.path(), "limit.log");
    ASSERT_TRUE(at_limit) << at_limit.error().text();
    EXPECT_EQ(at_limit->size, 26'214'400u);
    EXPECT_EQ(at_limit->data.size(), 26'214'400u);
    EXPECT_EQ(answer_text(read_workspace_file(root.path(), "over.log")),
              "error: file too large to preview (>25 MB)");
}

TEST(ReadWorkspaceFile, a_device_that_never_ends_is_refused_before_anything_is_read) {
    // It reports no length and would make up content for as long as it is read.
    EXPECT_EQ(answer_text(read_workspace_file("/dev", "zero")),
              "error: read failed: /dev/zero is not a regular file");
}

TEST(ReadWorkspaceFile, chooses_text_or_base64_by_type_and_for_unknown_types_by_content) {
    testing::TempDir root;
    struct Case {
        char const* name;
        std::string bytes;
        std::string expected;
    };
    // A known extension settles the type, so text.png is base64 although "hi" is text, and bad.csv
    // stays text although its bytes are not valid UTF-8. Where the extension settles nothing, the
    // content decides: latin1.c and utf16.xml become base64. The size counts bytes in the file,
    // not in the data: bad.csv has 5, while its repaired text takes 8. Its literal is split after
    // \xFF because a hex escape would swallow the following b.
    Case const cases[] = {
        {"empty", "", R"({"path":"empty","mime":"text/plain","encoding":"utf8","data":"","size":0})"},
        {"empty.png", "",
         R"({"path":"empty.png","mime":"image/png","encoding":"base64","data":"","size":0})"},
        {"rows.jsonl", "{\"a\":1}\n",
         R"({"path":"rows.jsonl","mime":"text/plain","encoding":"utf8","data":"{\"a\":1}\n","size":8})"},
        {"utf16.xml", std::string("<\0a\0", 4),
         R"({"path":"utf16.xml","mime":"application/octet-stream","encoding":"base64","data":"PABhAA==","size":4})"},
        {"latin1.c", "caf\xE9",
         R"({"path":"latin1.c","mime":"application/octet-stream","encoding":"base64","data":"Y2Fm6Q==","size":4})"},
        // Each maximal invalid subpart becomes one U+FFFD: a lone 0xFF, a cut-off three-byte sequence.
        {"bad.csv",
         "a\xFF"
         "b\xE2\x82",
         "{\"path\":\"bad.csv\",\"mime\":\"text/csv\",\"encoding\":\"utf8\",\"data\":\"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\",\"size\":5}"},
        {"fig.svg", "<svg/>",
         R"({"path":"fig.svg","mime":"image/svg+xml","encoding":"utf8","data":"<svg/>","size":6})"},
        {"scene.gltf", "{}",
         R"({"path":"scene.gltf","mime":"model/gltf+json","encoding":"base64","data":"e30=","size":2})"},
        {"text.png", "hi",
         R"({"path":"text.png","mime":"image/png","encoding":"base64","data":"aGk=","size":2})"},
    };
    for (Case const& c : cases) {
        testing::write_text(root / c.name, c.bytes);
        EXPECT_EQ(answer_text(read_workspace_file(root.path(), c.name)), c.expected) << c.name;
    }
}

TEST(ReadWorkspaceFile, echoes_the_callers_path_and_passes_guard_errors_on) {
    testing::TempDir dir;
    testing::write_text(dir / "ws/Data/Notes.MD", "# n");
    testing::write_text(dir / "secret.txt", "s");
    fs::create_directories(dir / "ws/folder");
    fs::path const root = dir / "ws";
    // The backslash works as a separator and the path comes back as the caller wrote it; the
    // doubled one in the raw string is its JSON escape. The extension .MD is matched without
    // regard to case.
    EXPECT_EQ(
        answer_text(read_workspace_file(root, "./Data\\Notes.MD")),
        R"({"path":"./Data\\Notes.MD","mime":"text/markdown","encoding":"utf8","data":"# n","size":3})");
    // The file does exist beside the workspace, so this error can only come from the guard and not
    // from a failed search.
    EXPECT_EQ(answer_text(read_workspace_file(root, "../secret.txt")), "error: path escapes the workspace");
    EXPECT_EQ(answer_text(read_workspace_file(root, "none.txt")), "error: file not found");
    EXPECT_EQ(answer_text(read_workspace_file(root, "folder")),
              "error: read failed: Is a directory (os error 21)");
}

// Opening a pipe for reading normally blocks until a writer appears, and none ever does here, so a
// reader that simply opened it would hang the test.
TEST(ReadWorkspaceFile, a_named_pipe_does_not_hold_the_reader) {
    testing::TempDir root;
    // The expected error uses the canonical path, since the temporary folder may itself be reached
    // through a symbolic link.
    ASSERT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0600), 0);
    // Refused, naming it, rather than shown as an empty text.
    EXPECT_EQ(answer_text(read_workspace_file(root.path(), "pipe.txt")),
              "error: read failed: " + (fs::canonical(root.path()) / "pipe.txt").string() +
                  " is not a regular file");
}

TEST(ReadArtifact, reads_files_of_a_scope_or_of_a_known_detached_folder) {
    testing::CommandHarness harness;
    fs::path const base = harness.root() / "Documents/Tamsu";
    testing::write_text(base / "projects/p1/table.tsv", "a\tb\n");
    testing::write_text(harness.root() / "elsewhere/table.tsv", "x");

    // Without a root the path is taken relative to Documents/Tamsu.
    EXPECT_EQ(to_compact_json(harness.call("read_artifact", {{"path", "projects/p1/table.tsv"}}).value()),
              R"({"path":"projects/p1/table.tsv","mime":"text/tab-separated-values","encoding":"utf8",)"
              R"("data":"a\tb\n","size":4})");
    EXPECT_EQ(harness.call("read_artifact", {{"path", "table.tsv"}, {"root", "sessions"}}).error().text(),
              "unknown root scope: sessions");

    std::string const detached = (base / "projects/p1").string();
    EXPECT_EQ(harness.call("read_detached_artifact", {{"directory", detached}, {"path", "table.tsv"}})
                  .value()["data"],
              "a\tb\n");
    // From projects/p1 the four steps up pass projects, Tamsu and Documents and arrive at the
    // harness root, so the path names the existing elsewhere/table.tsv. It is refused for where it
    // leads, not because it is missing.
    EXPECT_EQ(harness
                  .call("read_detached_artifact",
                        {{"directory", detached}, {"path", "../../../../elsewhere/table.tsv"}})
                  .error()
                  .text(),
              "path escapes the workspace");
    // Folder and file both exist; only the place of the folder outside Documents/Tamsu sets this
    // call apart from the accepted one.
    EXPECT_EQ(harness
                  .call("read_detached_artifact",
                        {{"directory", (harness.root() / "elsewhere").string()}, {"path", "table.tsv"}})
                  .error()
                  .text(),
              "directory is not a Tamsu workspace");
}

} // namespace
} // namespace tamsu
