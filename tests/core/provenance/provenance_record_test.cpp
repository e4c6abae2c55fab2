/*
 * Pins down the text form of a provenance record: how it is written as one line of JSON, which
 * lines are read back, and how a log file is split into records. The writer tests compare exact
 * text and read one record back to an equal one. The reader tests vary one base line in type,
 * number range, repeated members and nesting. The log test then mixes good and bad lines in one
 * file, where a bad line is passed over and does not fail the read.
 */
#include "core/provenance/provenance_record.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::TempDir;
using testing::write_text;

ProvenanceRecord minimal_record() {
    ProvenanceRecord record;
    record.path = "data/out.csv";
    record.version = 2;
    record.ts = 1700000000;
    record.tool = "write";
    return record;
}

TEST(ProvenanceRecordJson, writes_members_in_fixed_order_and_leaves_absent_ones_out) {
    EXPECT_EQ(provenance_record_json(minimal_record()),
              R"({"path":"data/out.csv","version":2,"ts":1700000000,"tool":"write"})");

    ProvenanceRecord full = minimal_record();
    full.snapshot = VersionSnapshot{".veyra/versions/data/out.v2.csv", 3, "sha256:ab"};
    full.run_id = "r1";
    // Python is absent and leaves no member, while hardware is present with nothing known and is
    // written as an empty object. The two must stay distinct.
    full.env = EnvInfo{std::nullopt, "linux-x86_64", "0.6.8", PackageSnapshot{4, "0123456789abcdef"},
                       HardwareInfo{}};
    full.log = "note";
    full.session_id = "s";
    EXPECT_EQ(
        provenance_record_json(full),
        R"({"path":"data/out.csv","version":2,"ts":1700000000,"tool":"write","sessionId":"s","log":"note",)"
        R"("env":{"platform":"linux-x86_64","app":"0.6.8","packages":{"count":4,"hash":"0123456789abcdef"},)"
        R"("hardware":{}},"runId":"r1","snapshot":{"path":".veyra/versions/data/out.v2.csv","size":3,)"
        R"("hash":"sha256:ab"}})");
}

TEST(ProvenanceRecordJson, escapes_controls_in_lower_case_and_keeps_non_ascii_raw) {
    ProvenanceRecord record = minimal_record();
    record.content = "a\"b\\c\n\t\x01\x1f/\x7f\u2026 [truncated]";
    record.env = EnvInfo{"3.11.2", "linux-x86_64", "1", std::nullopt,
                         HardwareInfo{std::nullopt, 8, std::nullopt, {"GPU A"}, "cuda"}};
    std::string const json = provenance_record_json(record);
    // The slash, the delete character and the ellipsis stand unescaped. The last two are in
    // ordinary literals because a raw string would keep their backslashes.
    EXPECT_NE(json.find(R"("content":"a\"b\\c\n\t\u0001\u001f/)"
                        "\x7f"
                        "\u2026 [truncated]\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("env":{"python":"3.11.2","platform")"), std::string::npos);
    EXPECT_NE(json.find(R"("hardware":{"cores":8,"gpu":["GPU A"],"accelerator":"cuda"})"), std::string::npos);
    // The log holds one record per line, so a line feed inside a text must stay escaped.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    EXPECT_EQ(parse_provenance_record(json), record);
}

TEST(ProvenanceRecordReader, accepts_and_refuses_lines_by_type_width_and_repeats) {
    std::string const base = R"("path":"a","ts":1,"tool":"t")";
    struct Case {
        std::string line;
        bool readable;
    };
    // A version must be a plain integer that fits 32 bits: 4294967295 is the last one accepted,
    // and 1.0 and 1e3 are refused despite their whole values. A known member may not come twice,
    // even if the first is null, but an unknown one may.
    Case const cases[] = {
        {"{" + base + R"(,"version":4294967295})", true},
        {"{" + base + R"(,"version":4294967296})", false},
        {"{" + base + R"(,"version":-1})", false},
        {"{" + base + R"(,"version":1.0})", false},
        {"{" + base + R"(,"version":1e3})", false},
        {"{" + base + R"(,"version":"1"})", false},
        {"{" + base + R"(,"version":null})", false},
        {"{" + base + R"(,"version":1,"tool":"again"})", false},
        {"{" + base + R"(,"version":1,"sessionId":null,"sessionId":"s"})", false},
        {"{" + base + R"(,"version":1,"extra":[1,{"x":2}],"extra":3})", true},
        {"{" + base + R"(,"version":1,"env":{"app":"1"}})", false},
        {"{" + base + R"(,"version":1,"env":{"platform":"p","app":"1","hardware":{"gpu":null}}})", false},
        {"{" + base + R"(,"version":1,"env":{"platform":"p","app":"1","hardware":{}}})", true},
        {"{" + base + R"(,"version":1,"snapshot":{"path":"p","size":1}})", false},
        {" {" + base + R"(,"version":1}  )", true},
        {"{" + base + R"(,"version":1}{})", false},
        {"{" + base + "}", false},
        {"", false},
        {"   ", false},
        {"{" + base + ",\"version\":1,\"model\":\"\xff\"}", false},
    };
    for (auto const& test : cases)
        EXPECT_EQ(parse_provenance_record(test.line).has_value(), test.readable) << test.line;

    auto const with_hardware = parse_provenance_record(
        "{" + base + R"(,"version":1,"env":{"platform":"p","app":"1","hardware":{}}})");
    ASSERT_TRUE(with_hardware);
    EXPECT_TRUE(with_hardware->env->hardware->gpu.empty());
    // A null session counts as an absent one: writing the record again leaves the member out, and
    // puts the version back in its fixed place after the path.
    auto const null_session = parse_provenance_record("{" + base + R"(,"version":1,"sessionId":null})");
    ASSERT_TRUE(null_session);
    EXPECT_EQ(provenance_record_json(*null_session), R"({"path":"a","version":1,"ts":1,"tool":"t"})");
}

TEST(ProvenanceLog, reads_whole_well_formed_lines_in_file_order) {
    TempDir dir;
    auto const log = dir / "provenance.jsonl";
    std::string const a = R"({"path":"a","version":1,"ts":1,"tool":"t"})";
    std::string const b = R"({"path":"b","version":1,"ts":1,"tool":"t"})";
    // Two records come out of this: the first `a`, despite its carriage return, and `b`. Blank
    // lines, two objects on one line, a path that is not UTF-8 and the torn end give none.
    write_text(log, a + "\r\n\n   \n" + a + a +
                        "\n{\"path\":\"\xff\",\"version\":1,\"ts\":1,\"tool\":\"t\"}\n" + b +
                        "\r\n{\"path\":\"torn\",\"ver");
    auto const records = read_provenance_log(log).value();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path, "a");
    EXPECT_EQ(records[1].path, "b");

    write_text(log, b);
    EXPECT_EQ(read_provenance_log(log).value().size(), 1u)
        << "a last line without its line feed is still read";
    // A missing log is an empty history, not an error.
    EXPECT_TRUE(read_provenance_log(dir / "missing.jsonl").value().empty());
}

} // namespace
} // namespace tamsu
