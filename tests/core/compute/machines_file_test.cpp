/*
 * Checks the JSON list of compute machines: its exact text, how strictly it is read, and what
 * adding, removing, storing caps and carrying do to it on disk. Many tests prepare the file as raw
 * text, call one function and read back the bytes or the parsed list. A file that cannot be
 * understood must be left as it is, and a planted link must not redirect a write. After a change,
 * a copy of the list goes to the active workspace.
 */
#include "core/compute/machines_file.h"
#include "core/environment/runtime_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_user.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace tamsu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Works on a documents folder in a temporary directory, with the data folder created up front.
// m_env is declared after m_dir because it is built from its path.
class MachinesFile : public ::testing::Test {
  protected:
    MachinesFile() { std::filesystem::create_directories(base_data()); }

    std::filesystem::path base() const { return m_dir / "Documents" / "Tamsu"; }
    std::filesystem::path base_data() const { return base() / ".veyra"; }
    std::filesystem::path machines_file() const { return base_data() / "compute.json"; }

    // The active workspace is named by a text file in the runtime folder, so writing a path there
    // is enough to switch it.
    void make_active(std::filesystem::path const& folder) const {
        std::filesystem::create_directories(folder);
        testing::write_text(runtime_dir(*m_env) / "active-workspace.txt", folder.string());
    }

    std::vector<std::string> hosts() const {
        std::vector<std::string> hosts;
        // The result is kept in a variable so that the list being looped over outlives the loop.
        auto const machines = read_machines_file(*m_env);
        for (Machine const& machine : machines.value())
            hosts.push_back(machine.host);
        return hosts;
    }

    testing::TempDir m_dir;
    EnvState m_env = new_app_env(m_dir / "app", m_dir / "resources", m_dir / "Documents", "0");
};

TEST_F(MachinesFile, the_file_is_compact_with_keys_in_order_and_integers_exact) {
    // The memory size is the largest unsigned 64-bit number. Passed through a double it would
    // round up to 18446744073709551616, so the exact digits show that it stays an integer. The
    // label brings quotes and a line break, which are escaped, and a non-ASCII letter, which is
    // kept.
    std::vector<Machine> const machines = {
        {"alice@login", "Cluster \"A\"\n\u00e9",
         Caps{64, 18446744073709551615ull, {"A100", "H100"}, "slurm 23.02"}},
        {"box", std::nullopt, Caps{}},
        {"bare", "", std::nullopt},
    };
    std::string const bytes = serialize_machines_file(machines);
    EXPECT_EQ(bytes,
              "{\"machines\":[{\"host\":\"alice@login\",\"label\":\"Cluster \\\"A\\\"\\n\u00e9\",\"caps\":"
              "{\"cores\":64,\"mem_total_bytes\":18446744073709551615,\"gpus\":[\"A100\",\"H100\"],"
              "\"slurm\":\"slurm 23.02\"}},{\"host\":\"box\",\"label\":null,\"caps\":{\"cores\":null,"
              "\"mem_total_bytes\":null,\"gpus\":[],\"slurm\":null}},{\"host\":\"bare\",\"label\":\"\","
              "\"caps\":null}]}");
    // Reading back must keep a null label apart from an empty one, and empty caps apart from no
    // caps.
    EXPECT_EQ(parse_machines_file(bytes), machines);
}

TEST_F(MachinesFile, reading_is_lenient_about_absence_and_strict_about_everything_else) {
    struct Case {
        char const* text;
        std::optional<std::vector<Machine>> machines;
    };
    std::vector<Machine> const one = {{"a", std::nullopt, Caps{}}};
    // Unknown keys are skipped whatever they hold, even a repeated x, but a repeated host voids
    // the file. 4294967296 is one more than an unsigned 32-bit number can hold, and 1e2 equals 100
    // yet is not written as an integer. Null is accepted for cores, slurm and label, not for gpus.
    // One bad entry gives no list at all, not a shorter one.
    Case const cases[] = {
        {"{}", std::vector<Machine>{}},
        {"{\"machines\":[{\"host\":\"a\",\"caps\":{},\"extra\":[1,{\"x\":1,\"x\":2}]}],\"v\":2}\n\t ", one},
        {"{\"machines\":[{\"host\":\"a\",\"label\":null,\"caps\":{\"cores\":null,\"slurm\":null}}]}", one},
        {"{\"machines\":[{\"host\":\"a\"},{\"label\":\"second lacks a host\"}]}", std::nullopt},
        {"{\"machines\":[{\"host\":\"a\",\"caps\":{\"gpus\":null}}]}", std::nullopt},
        {"{\"machines\":[{\"host\":\"a\",\"caps\":{\"cores\":-1}}]}", std::nullopt},
        {"{\"machines\":[{\"host\":\"a\",\"caps\":{\"cores\":4294967296}}]}", std::nullopt},
        {"{\"machines\":[{\"host\":\"a\",\"caps\":{\"cores\":1e2}}]}", std::nullopt},
        {"{\"machines\":[{\"host\":\"a\",\"caps\":{\"mem_total_bytes\":1.5}}]}", std::nullopt},
        {"{\"machines\":[{\"host\":\"a\",\"host\":\"b\"}]}", std::nullopt},
        {"{\"machines\":[{\"host\":\"a\",\"label\":3}]}", std::nullopt},
        {"{\"machines\":[]} x", std::nullopt},
        {"[]", std::nullopt},
        {"not json", std::nullopt},
    };
    for (Case const& each : cases)
        EXPECT_EQ(parse_machines_file(each.text), each.machines) << each.text;
}

TEST_F(MachinesFile, no_file_reads_as_empty_and_creates_nothing) {
    EXPECT_THAT(read_machines_file(*m_env).value(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(machines_file()));
    // Unlike reading, removing writes the file even when the host was not listed, and it still
    // succeeds.
    ASSERT_TRUE(remove_compute_machine(*m_env, "anything"));
    EXPECT_EQ(testing::read_text(machines_file()), "{\"machines\":[]}");
}

TEST_F(MachinesFile, the_older_file_is_migrated_once_and_removed) {
    testing::write_text(base_data() / "hpc.json", "{\"host\":\"old@hpc\",\"user\":\"dropped\"}");
    EXPECT_EQ(read_machines_file(*m_env).value(),
              (std::vector<Machine>{{"old@hpc", std::nullopt, std::nullopt}}));
    EXPECT_EQ(testing::read_text(machines_file()),
              "{\"machines\":[{\"host\":\"old@hpc\",\"label\":null,\"caps\":null}]}");
    EXPECT_FALSE(std::filesystem::exists(base_data() / "hpc.json"));

    // Once the new file exists, an older one is neither read nor removed.
    testing::write_text(base_data() / "hpc.json", "{\"host\":\"ignored\"}");
    EXPECT_THAT(hosts(), ElementsAre("old@hpc"));
    EXPECT_TRUE(std::filesystem::exists(base_data() / "hpc.json"));
}

TEST_F(MachinesFile, an_unusable_file_fails_changes_and_is_never_overwritten) {
    struct Case {
        char const* name;
        std::string content;
        char const* error;
    };
    Case const cases[] = {
        {"not valid", "{\"machines\":[{\"label\":\"no host\"}]}", "does not hold a valid list of machines"},
        {"not UTF-8", "{\"machines\":[{\"host\":\"\xff\"}]}", "is not UTF-8 text"},
        {"truncated", "{\"machines\":[{\"host\":\"a\"", "does not hold a valid list of machines"},
    };
    // If such a file were taken for an empty list, the next change would replace its content.
    // Adding and removing must therefore fail and leave the bytes alone.
    for (Case const& each : cases) {
        testing::write_text(machines_file(), each.content);
        auto const added = add_compute_machine(*m_env, "new", std::nullopt);
        ASSERT_FALSE(added) << each.name;
        EXPECT_THAT(added.error().text(), HasSubstr(each.error)) << each.name;
        EXPECT_FALSE(remove_compute_machine(*m_env, "a")) << each.name;
        // No result is checked for this call, so the unchanged bytes below are the evidence that
        // it gave up too.
        store_probe_caps(*m_env, "a", Caps{1, 2, {}, std::nullopt});
        EXPECT_EQ(testing::read_text(machines_file()), each.content) << each.name;
    }
}

TEST_F(MachinesFile, an_unreadable_file_is_an_error_not_an_empty_list) {
    testing::write_text(machines_file(), "{\"machines\":[{\"host\":\"kept\"}]}");
    // Root can read a file whatever its mode, so the permission bits have an effect only for an
    // ordinary user. Owner read is restored afterwards to look inside.
    testing::as_unprivileged_user(m_dir.path(), [&] {
        std::filesystem::permissions(machines_file(), std::filesystem::perms::none);
        EXPECT_FALSE(add_compute_machine(*m_env, "new", std::nullopt));
        std::filesystem::permissions(machines_file(), std::filesystem::perms::owner_read);
        EXPECT_THAT(hosts(), ElementsAre("kept"));
    });
}

TEST_F(MachinesFile, add_appends_or_relabels_and_remove_takes_every_duplicate) {
    testing::write_text(machines_file(),
                        "{\"machines\":[{\"host\":\"a\",\"label\":\"A\",\"caps\":{\"cores\":8}},"
                        "{\"host\":\"b\"},{\"host\":\"a\",\"label\":\"second\"}]}");
    // Giving no label leaves the label A and the caps of 8 cores in place, while the empty label
    // in the next call is a value and replaces the missing one. Hosts are compared with case, so A
    // becomes a fourth entry.
    ASSERT_TRUE(add_compute_machine(*m_env, "a", std::nullopt));
    ASSERT_TRUE(add_compute_machine(*m_env, "b", ""));
    ASSERT_TRUE(add_compute_machine(*m_env, "A", "upper"));
    auto const machines = read_machines_file(*m_env).value();
    ASSERT_EQ(machines.size(), 4u);
    EXPECT_EQ(machines[0], (Machine{"a", "A", Caps{8, std::nullopt, {}, std::nullopt}}));
    EXPECT_EQ(machines[1], (Machine{"b", "", std::nullopt}));
    EXPECT_EQ(machines[3], (Machine{"A", "upper", std::nullopt}));
    EXPECT_FALSE(add_compute_machine(*m_env, "has blank", std::nullopt));
    ASSERT_TRUE(remove_compute_machine(*m_env, "a"));
    EXPECT_THAT(hosts(), ElementsAre("b", "A"));
}

TEST_F(MachinesFile, probe_caps_go_to_the_first_listed_machine_only) {
    testing::write_text(machines_file(), "{\"machines\":[{\"host\":\"a\"},{\"host\":\"a\"}]}");
    Caps const caps{16, 1024, {"A100"}, "slurm 23"};
    store_probe_caps(*m_env, "a", caps);
    // A host that is not listed is not added either: the size stays 2.
    store_probe_caps(*m_env, "unlisted", caps);
    auto const machines = read_machines_file(*m_env).value();
    ASSERT_EQ(machines.size(), 2u);
    EXPECT_EQ(machines[0].caps, caps);
    EXPECT_EQ(machines[1].caps, std::nullopt);
}

TEST_F(MachinesFile, concurrent_adds_and_removes_lose_nothing) {
    ASSERT_TRUE(add_compute_machine(*m_env, "doomed", std::nullopt));
    std::vector<std::jthread> threads;
    // One thread removes while fifteen add. A change has to read the list and write it back, so
    // two that overlapped without a lock could lose an entry.
    for (int index = 0; index < 16; ++index)
        threads.emplace_back([this, index] {
            if (index == 0)
                EXPECT_TRUE(remove_compute_machine(*m_env, "doomed"));
            else
                EXPECT_TRUE(add_compute_machine(*m_env, "host" + std::to_string(index), std::nullopt));
        });
    // Destroying a jthread joins it, so the list is read after the last change.
    threads.clear();
    auto listed = hosts();
    // The order of the adds is up to the scheduler, so the list is sorted. As text host10 comes
    // before host2, which is why the expected names are sorted too.
    std::ranges::sort(listed);
    std::vector<std::string> expected;
    for (int index = 1; index < 16; ++index)
        expected.push_back("host" + std::to_string(index));
    std::ranges::sort(expected);
    EXPECT_EQ(listed, expected);
}

TEST_F(MachinesFile, a_write_never_goes_through_a_planted_temporary_file) {
    testing::write_text(m_dir / "outside.txt", "precious");
    // Opening this name for writing would follow the link and overwrite outside.txt, so the add
    // must not write through it.
    std::filesystem::create_symlink(m_dir / "outside.txt", base_data() / "compute.json.tmp");
    ASSERT_TRUE(add_compute_machine(*m_env, "a", std::nullopt));
    EXPECT_EQ(testing::read_text(m_dir / "outside.txt"), "precious");
    EXPECT_THAT(hosts(), ElementsAre("a"));
}

TEST_F(MachinesFile, a_failed_replace_is_reported_and_leaves_no_file_behind) {
    // A directory that is not empty cannot be replaced by a file, so the add has to fail.
    std::filesystem::create_directories(machines_file() / "blocker");
    auto const added = add_compute_machine(*m_env, "a", std::nullopt);
    ASSERT_FALSE(added);
    EXPECT_FALSE(added.error().text().empty());
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(base_data()))
        names.push_back(entry.path().filename().string());
    // The data folder holds the blocking directory and nothing else, so no temporary file was
    // left.
    EXPECT_THAT(names, ElementsAre("compute.json"));
    EXPECT_TRUE(std::filesystem::is_directory(machines_file() / "blocker"));
}

TEST_F(MachinesFile, the_copy_follows_the_machines_file_into_the_active_workspace) {
    std::filesystem::path const workspace = m_dir / "work";
    make_active(workspace);
    ASSERT_TRUE(add_compute_machine(*m_env, "a", std::nullopt));
    EXPECT_EQ(testing::read_text(workspace / ".veyra" / "compute.json"), testing::read_text(machines_file()));

    // Carrying does not need a valid list: text that is not JSON arrives in the copy unchanged.
    testing::write_text(machines_file(), "not even json");
    carry_compute_machines(*m_env);
    EXPECT_EQ(testing::read_text(workspace / ".veyra" / "compute.json"), "not even json");

    // With no machines file the old copy must go, otherwise the workspace would still show a list
    // that no longer exists.
    std::filesystem::remove(machines_file());
    carry_compute_machines(*m_env);
    EXPECT_FALSE(std::filesystem::exists(workspace / ".veyra" / "compute.json"));
}

TEST_F(MachinesFile, the_copy_never_writes_through_a_link_in_the_workspace) {
    std::filesystem::path const workspace = m_dir / "work";
    make_active(workspace);
    std::filesystem::create_directories(workspace / ".veyra");
    testing::write_text(m_dir / "outside.txt", "precious");
    std::filesystem::create_symlink(m_dir / "outside.txt", workspace / ".veyra" / "compute.json");
    ASSERT_TRUE(add_compute_machine(*m_env, "a", std::nullopt));
    EXPECT_EQ(testing::read_text(m_dir / "outside.txt"), "precious");
    // The copy takes the place of the link itself as a regular file, so it is complete and the
    // link's target keeps its text.
    EXPECT_EQ(testing::read_text(workspace / ".veyra" / "compute.json"), testing::read_text(machines_file()));
    EXPECT_FALSE(std::filesystem::is_symlink(workspace / ".veyra" / "compute.json"));
}

TEST_F(MachinesFile, the_base_folder_reached_through_a_link_is_the_same_folder) {
    // A machines file that cannot be copied makes the copy go; here the copy is the file itself.
    std::string const unusable = "{\"machines\":[{\"host\":\"\xff\"}]}";
    testing::write_text(machines_file(), unusable);
    std::filesystem::create_symlink(base(), m_dir / "base-link");
    // As text this path differs from the base folder, so comparing the two spellings would not
    // show that source and copy are one file.
    testing::write_text(runtime_dir(*m_env) / "active-workspace.txt", (m_dir / "base-link").string());
    carry_compute_machines(*m_env);
    ASSERT_TRUE(std::filesystem::exists(machines_file()));
    EXPECT_EQ(testing::read_text(machines_file()), unusable);
}

} // namespace
} // namespace tamsu
