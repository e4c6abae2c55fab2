/*
 * Follows process data from a line of text to a parsed record, then to a tree of descendants and
 * to groups with summed memory and CPU. The middle steps use hand-made lists of pid, parent pid,
 * rss in KiB, CPU and command, so order and totals can be checked exactly. The last case reads the
 * real process table with a child started for it.
 */
#include "core/system_status/process_list.h"
#include "tamsu/platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using ::testing::ElementsAre;

// Keeps the tree's order, which the checks below compare.
std::vector<std::uint32_t> pids(ProcessTree const& tree) {
    std::vector<std::uint32_t> ids;
    for (ProcessInfo const& member : tree)
        ids.push_back(member.pid);
    return ids;
}

TEST(ProcessList, lines_read_with_their_command_whole) {
    auto const solver = parse_process_line("  4242     1   2048   3.5 /opt/tools/bin/solver --fast  ");
    ASSERT_TRUE(solver);
    EXPECT_EQ(solver->pid, 4242u);
    EXPECT_EQ(solver->ppid, 1u);
    EXPECT_EQ(solver->rss_kib, 2048u);
    EXPECT_EQ(solver->cpu, 3.5);
    EXPECT_EQ(solver->command, "/opt/tools/bin/solver --fast");
    // The command may repeat the numbers before it.
    EXPECT_EQ(parse_process_line("7 7 7 7 7 7")->command, "7 7");
    // A leading plus is accepted, and so is an exponent in the CPU field; a missing command reads
    // as empty.
    EXPECT_EQ(parse_process_line("+17 2 3 0.0")->pid, 17u);
    EXPECT_EQ(parse_process_line("5 1 10 1e1 x")->cpu, 10.0);
    EXPECT_EQ(parse_process_line("5 1 10 0.0")->command, "");
    // Refused are a decimal comma, a negative pid, a missing field, an empty line, an rss of 2^64,
    // a pid of 2^32 and a CPU value that is not a number.
    for (char const* skipped : {"5 1 10 0,5 cmd", "-1 1 10 0.0 cmd", "5 1 10", "",
                                "5 1 18446744073709551616 0 x", "4294967296 1 1 0 x", "5 1 10 nan x"})
        EXPECT_EQ(parse_process_line(skipped), std::nullopt) << skipped;
}

TEST(ProcessList, trees_take_each_process_once_whatever_the_links) {
    // 20 and 21 are each other's parent and 30 is its own, so a walk that did not remember visited
    // pids would never end.
    ProcessList const list = {
        {10, 1, 100, 0, "app"},    {11, 10, 50, 0, "child"}, {12, 11, 20, 0, "grandchild"},
        {13, 10, 30, 0, "second"}, {20, 21, 1, 0, "x"},      {21, 20, 1, 0, "y"},
        {30, 30, 1, 0, "self"},
    };
    // The order is breadth first: both children, 11 and 13, come before the grandchild 12.
    EXPECT_THAT(pids(process_tree(list, 10)), ElementsAre(10, 11, 13, 12));
    EXPECT_THAT(pids(process_tree(list, 20)), ElementsAre(20, 21));
    EXPECT_THAT(pids(process_tree(list, 30)), ElementsAre(30));
    // A root that is gone still has its children found.
    EXPECT_THAT(pids(process_tree(list, 11)), ElementsAre(11, 12));
    EXPECT_THAT(pids(process_tree({{12, 11, 20, 0, "orphan"}}, 11)), ElementsAre(12));
    EXPECT_THAT(pids(process_tree(list, 99)), ElementsAre());
}

TEST(ProcessList, groups_claim_their_trees_and_sort_by_memory_stably) {
    ProcessList const list = {
        {100, 1, 10, 1.0, "tamsu"},
        {101, 100, 40, 0.5, "bash"},
        {102, 101, 40, 2.0, "python train.py"},
        {103, 100, 30, 0.0, "python3"},
        {104, 100, 5, 0.0, "opencode"},
        {200, 1, 20, 0, "outside"},
    };
    // Each key is the pid whose tree the owner claims. 200 lies outside the app's tree and still
    // gets a group, while 999 matches no process and gets none.
    OwnerMap const owners = {{101, {"terminal", "t1"}},
                             {103, {"kernel", "python:@workspace"}},
                             {200, {"terminal", "t2"}},
                             {999, {"terminal", "gone"}}};
    // Groups come largest first: 80, 30, 20 and 15 KiB.
    auto const groups = group_processes(list, 100, owners);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].kind, "terminal");
    EXPECT_EQ(groups[0].id, "t1");
    // Equal rss: the member later in tree order names the group.
    EXPECT_EQ(groups[0].label, "python train.py");
    // 101 and its child 102 add up: 40 + 40 KiB of memory and 0.5 + 2.0 percent CPU.
    EXPECT_EQ(groups[0].memory_bytes, 80u * 1024);
    EXPECT_EQ(groups[0].cpu_percent, 2.5);
    EXPECT_EQ(groups[0].process_count, 2u);
    EXPECT_EQ(groups[1].id, "python:@workspace");
    EXPECT_EQ(groups[2].id, "t2");
    // The app group holds what no owner claimed in the tree of 100: 100 itself and 104, so 10 + 5
    // KiB. It carries no label.
    EXPECT_EQ(groups[3].kind, "app");
    EXPECT_EQ(groups[3].label, "");
    EXPECT_EQ(groups[3].memory_bytes, 15u * 1024);
    EXPECT_EQ(groups[3].process_count, 2u);

    // An app group that ties keeps its place after the groups made before it.
    auto const tied =
        group_processes({{1, 0, 10, 0, "app"}, {2, 1, 10, 0, "sh"}}, 1, {{2, {"terminal", "t"}}});
    ASSERT_EQ(tied.size(), 2u);
    EXPECT_EQ(tied[0].kind, "terminal");
    EXPECT_EQ(tied[1].kind, "app");
    EXPECT_TRUE(group_processes({}, 1, owners).empty());
}

TEST(ProcessList, the_real_table_holds_us_and_our_children) {
    platform::ProcessOptions options;
    options.program = "sleep";
    // Long enough for the child to be still running when the table is read.
    options.arguments = {"30"};
    platform::ChildProcess child = platform::spawn_process(options).value();
    auto const resources =
        collect_system_resources({{static_cast<std::uint32_t>(child.pid()), {"terminal", "t"}}});
    ASSERT_TRUE(resources) << resources.error().text();
    // This process and the sleep make two; the lower bound leaves room for another child alive at
    // that moment.
    EXPECT_GE(resources->process_count, 2u);
    EXPECT_GT(resources->memory_bytes, 0u);
    std::vector<std::string> kinds;
    for (ProcessGroup const& group : resources->groups)
        kinds.push_back(group.kind + ":" + group.label);
    // Compared without order, because the real memory sizes decide which group comes first.
    EXPECT_THAT(kinds, ::testing::UnorderedElementsAre("terminal:sleep", "app:"));
    child.kill_group();
}

} // namespace
} // namespace tamsu
