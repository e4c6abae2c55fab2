/*
 * Pins the JSON line form of a run record: which keys are written and in what order, and which
 * lines the reader takes back. A round trip ties writing and parsing together, so a field added to
 * one side has to be added to the other. The reader's cases show it strict about the fields it
 * knows and tolerant of keys it does not.
 */
#include "core/runs/run_record.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(RunRecordJson, writes_what_every_record_has_and_only_present_extras) {
    RunRecord record;
    record.run_id = "run_0123456789abcdef";
    record.ts = 1;
    record.command = "python a.py";
    record.status = "ok";
    // Absent optional fields leave no key at all, and neither do empty inputs, while empty code
    // and outputs are still written as [].
    EXPECT_EQ(
        serialize_run_record(record),
        R"({"runId":"run_0123456789abcdef","ts":1,"command":"python a.py","status":"ok","code":[],"outputs":[]})");

    record.session_id = "s";
    record.model = "m";
    record.surface = "agent\n\x01";
    // Zero is a value and not an absence, so wallMs has to appear.
    record.wall_ms = 0;
    record.inputs = {RunArtifact{"in.csv", std::nullopt, 3}};
    record.outputs = {RunArtifact{"out/\u00e9.csv", "sha256:ab", 5}};
    record.log_hash = "00000000000000ff";
    record.env = EnvInfo{std::nullopt, "linux-x86_64", "1", std::nullopt, std::nullopt};
    EXPECT_EQ(
        serialize_run_record(record),
        R"({"runId":"run_0123456789abcdef","ts":1,"sessionId":"s","model":"m","command":"python a.py",)"
        R"("surface":"agent\n\u0001","status":"ok","wallMs":0,"code":[],"inputs":[{"path":"in.csv","size":3}],)"
        R"("outputs":[{"path":"out/)"
        "\u00e9"
        R"(.csv","hash":"sha256:ab","size":5}],)"
        R"("logHash":"00000000000000ff","env":{"platform":"linux-x86_64","app":"1"}})");
    auto const read_back = parse_run_record(serialize_run_record(record));
    ASSERT_TRUE(read_back);
    EXPECT_EQ(*read_back, record);
}

TEST(RunRecordReader, accepts_and_refuses_lines) {
    // Has no braces and no ts, so that a case can add its own ts or leave it out.
    std::string const base = R"("runId":"run_1","command":"c","status":"ok")";
    struct Case {
        std::string line;
        bool readable;
    };
    // The largest ts taken is 9223372036854775807, the top of a signed 64-bit integer. Null stands
    // for absent in wallMs and sessionId but not in ts or code. A repeated key is refused, inside
    // an artifact too, while an unknown key passes even with nested content; RunId is such a key,
    // since case counts. White space may follow the object, but not a comma or a second object.
    Case const cases[] = {
        {"{" + base + R"(,"ts":18446744073709551615})", false}, // wider than the index can order
        {"{" + base + R"(,"ts":9223372036854775807})", true},
        {"{" + base + R"(,"ts":9223372036854775808})", false},
        {"{" + base + R"(,"ts":1.5})", false},
        {"{" + base + R"(,"ts":-1})", false},
        {"{" + base + R"(,"ts":"1"})", false},
        {"{" + base + R"(,"ts":null})", false},
        {"{" + base + "}", false},
        {"{" + base + R"(,"ts":1,"wallMs":2.5})", false},
        {"{" + base + R"(,"ts":1,"wallMs":null,"sessionId":null})", true},
        {"{" + base + R"(,"ts":1,"code":null})", false},
        {"{" + base + R"(,"ts":1,"outputs":{}})", false},
        {"{" + base + R"(,"ts":1,"inputs":"a.csv"})", false},
        {"{" + base + R"(,"ts":1,"remoteHardware":{"gpu":1}})", false},
        {"{" + base + R"(,"ts":1,"remoteHardware":"8 x A100"})", true},
        {"{" + base + R"(,"ts":1,"status":"ok"})", false},
        {"{" + base + R"(,"ts":1,"outputs":[{"path":"a","path":"b","size":1}]})", false},
        {"{" + base + R"(,"ts":1,"outputs":[{"path":"a"}]})", false},
        {"{" + base + R"(,"ts":1,"outputs":[{"path":"a","size":1,"extra":[{}]}]})", true},
        {"{" + base + R"(,"ts":1,"RunId":"x","extra":{"a":[1]}})", true},
        {R"({"RunId":"run_1","command":"c","status":"ok","ts":1})", false},
        {" {" + base +
             R"( , "ts" : 1 }  )"
             "\r",
         true},
        {"{" + base + R"(,"ts":1}{})", false},
        {"{" + base + R"(,"ts":1},)", false},
        {"", false},
    };
    for (auto const& test : cases)
        EXPECT_EQ(parse_run_record(test.line).has_value(), test.readable) << test.line;

    // A null session and an empty input list parse, and then vanish when written again.
    auto const minimal = parse_run_record("{" + base + R"(,"ts":1,"sessionId":null,"inputs":[]})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(serialize_run_record(*minimal),
              R"({"runId":"run_1","ts":1,"command":"c","status":"ok","code":[],"outputs":[]})");
}

} // namespace
} // namespace tamsu
