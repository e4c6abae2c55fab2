#include "core/provenance/provenance_record.h"
#include "tests/support/command_harness.h"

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
    ProvenanceCommands() {
        std::filesystem::create_directories(workspace);
        write_text(harness.app_data_dir() / "runtime/active-workspace.txt", workspace.string());
    }

    CommandHarness harness;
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
    EXPECT_EQ(to_compact_json(*reply) + "\n", line);
    EXPECT_EQ((*reply)["version"], 1);
    EXPECT_FALSE(reply->contains("model"));
    ASSERT_TRUE(reply->contains("env"));
    EXPECT_EQ((*reply)["env"]["app"], env_state(harness.app())->version);
    EXPECT_EQ((*reply)["snapshot"]["path"], ".veyra/versions/data/out.v1.csv");

    auto const listed = harness.call("list_provenance", {{"path", (workspace / "data/out.csv").string()}});
    ASSERT_TRUE(listed);
    EXPECT_EQ(to_compact_json(*listed), "[" + to_compact_json(*reply) + "]");
    EXPECT_EQ(to_compact_json(*harness.call("list_provenance", {{"path", "never.txt"}})), "[]");
    EXPECT_EQ(harness.call("list_provenance", {{"path", "../x"}}).error().text(),
              "path must stay inside the workspace");

    if (reply->at("env").contains("packages")) {
        auto const lockfile =
            harness.call("read_env_lockfile", {{"hash", (*reply)["env"]["packages"]["hash"]}});
        ASSERT_TRUE(lockfile);
        EXPECT_FALSE(lockfile->get<std::string>().empty());
    }
    EXPECT_EQ(harness.call("read_env_lockfile", {{"hash", "../../x"}}).error().text(), "invalid lockfile id");
}

TEST_F(ProvenanceCommands, concurrent_recordings_of_one_file_get_consecutive_versions) {
    write_text(workspace / "shared.txt", "x");
    std::vector<std::future<Result<Json>>> calls;
    for (int index = 0; index < 8; ++index) {
        Payload payload;
        payload.json = {{"path", "shared.txt"}, {"tool", "write"}};
        calls.push_back(harness.call_async("record_provenance", payload));
    }
    std::set<std::uint32_t> versions;
    for (auto& call : calls) {
        auto const reply = call.get();
        ASSERT_TRUE(reply) << reply.error().text();
        versions.insert((*reply)["version"].get<std::uint32_t>());
    }
    EXPECT_EQ(versions, (std::set<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(read_provenance_log(workspace / ".veyra/provenance.jsonl").size(), 8u);
}

TEST_F(ProvenanceCommands, refuses_malformed_arguments_by_name) {
    auto const refused = harness.call("record_provenance", {{"path", "a"}});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("`tool`"), std::string::npos) << refused.error().text();
}

} // namespace
} // namespace tamsu
