/*
 * Checks which Python is chosen to run notebooks: the configured one, else that of the managed
 * Jupyter environment, else the first system candidate that runs. Interpreters are small shell
 * scripts whose exit status decides whether the probe accepts them. IsolatedMachine moves PATH,
 * HOME and the searched folders into a temporary folder, so the machine's own interpreters have no
 * say. The last tests cover the probe itself and the stored setting.
 */
#include "core/jupyter/jupyter_env.h"
#include "core/kernels/python_resolution.h"
#include "tests/fakes/exit_status_program.h"
#include "tests/support/env_override.h"
#include "tests/support/kill_while_writing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::EnvOverride;
using testing::TempDir;
using testing::write_program;
using testing::write_text;
namespace fs = std::filesystem;

constexpr char const* no_python_text =
    "no Python found \u2014 install Python 3, set an interpreter path in "
    "Settings, or set up Jupyter in Settings (its environment includes one)";

// An application whose PATH holds only `bin`, so that no interpreter of the machine answers.
struct IsolatedMachine {
    // This member must stay first: members are initialised in the order they are declared, and all
    // the others build their paths from it.
    TempDir dir;
    EnvState env = new_app_env(dir / "app", dir / "resources", std::nullopt, "1.0.0");
    EnvOverride path{"PATH", (dir / "bin").string()};
    EnvOverride home{"HOME", (dir / "home").string()};
    // In order: the home folder, the conda installations, and the folders searched for versioned
    // names.
    SystemPythonPlaces places{dir / "home", {dir / "opt/conda"}, {dir / "usr/local/bin", dir / "usr/bin"}};

    fs::path bin() const { return dir / "bin"; }
    // The file is written directly, so that a test can store text with stray white space.
    void configure(std::string_view text) const { write_text(dir / "app/runtime/python-path.txt", text); }
};

TEST(PythonResolution, system_candidates_come_in_order_with_versioned_names_by_reversed_byte_order) {
    TempDir dir;
    for (char const* name :
         {"python3.9", "python3.13", "python3.12", "python3.12-config", "python2.7", "Python3.8"})
        write_text(dir / "usr/bin" / name, "");
    write_text(dir / "usr/local/bin/python3.11", "");
    // The "missing" folder does not exist; it adds no candidates and does not stop the search.
    SystemPythonPlaces const places{
        dir / "home", {"/opt/conda"}, {dir / "usr/local/bin", dir / "usr/bin", dir / "missing"}};

    std::string const home = (dir / "home").string();
    std::string const bin = (dir / "usr/bin/").string();
    // Names are compared as bytes, not as versions: '9' is above '1', so python3.9 comes before
    // python3.13. python3.12-config extends python3.12 and so precedes it in reversed order.
    // Sorting is done per folder, which keeps python3.11 from usr/local/bin ahead of them all.
    // python2.7 and Python3.8 do not begin with "python3." and are left out.
    EXPECT_EQ(system_python_candidates(places),
              (std::vector<std::string>{"python3", "python", home + "/anaconda3/bin/python",
                                        home + "/miniconda3/bin/python", "/opt/conda/bin/python",
                                        (dir / "usr/local/bin/python3.11").string(), bin + "python3.9",
                                        bin + "python3.13", bin + "python3.12-config", bin + "python3.12"}));

    // Without a home folder the conda paths below it are dropped, and just the two bare names
    // remain.
    SystemPythonPlaces const homeless{std::nullopt, {}, {}};
    EXPECT_EQ(system_python_candidates(homeless), (std::vector<std::string>{"python3", "python"}));
}

TEST(PythonResolution, the_first_candidate_that_runs_wins_in_source_order) {
    IsolatedMachine machine;
    write_program(machine.dir / "usr/bin/python3.13", 0);
    write_program(machine.dir / "usr/bin/python3.9", 0);
    // Miniconda's interpreter comes earlier in the list but fails its probe, so the search goes on
    // to usr/bin, where python3.9 sorts first.
    write_program(machine.dir / "home/miniconda3/bin/python", 1);
    auto resolved = resolve_python(*machine.env, machine.places);
    ASSERT_TRUE(resolved) << resolved.error().text();
    EXPECT_EQ(resolved->interpreter, (machine.dir / "usr/bin/python3.9").string());
    EXPECT_EQ(resolved->source, PythonSource::System);

    // The managed environment's interpreter comes before the system's, when it runs.
    auto const managed = jupyter_env_tool(*machine.env, "python");
    // A managed interpreter that fails is passed over without an error. Once the same path is
    // rewritten to succeed it is chosen, so each call must probe anew.
    write_program(managed, 3);
    EXPECT_EQ(resolve_python(*machine.env, machine.places)->source, PythonSource::System);
    write_program(managed, 0);
    resolved = resolve_python(*machine.env, machine.places);
    EXPECT_EQ(resolved->interpreter, managed.string());
    EXPECT_EQ(resolved->source, PythonSource::JupyterEnv);

    // A bare name is looked up on the child's PATH.
    write_program(machine.bin() / "python3", 0);
    // The setting is trimmed, and the answer stays the bare name "python3" instead of the path it
    // was found at. It also shows that a setting beats the managed interpreter, which still runs.
    machine.configure("  python3\n");
    resolved = resolve_python(*machine.env, machine.places);
    EXPECT_EQ(resolved->interpreter, "python3");
    EXPECT_EQ(resolved->source, PythonSource::Manual);
}

// A PATH entry such as "." names whichever folder a program starts in: Tamsu's own at the search,
// a workspace someone else made when the kernel starts. The python3 lying there is never chosen.
TEST(PythonResolution, a_relative_path_entry_never_picks_the_python3_of_the_folder_it_names) {
    IsolatedMachine machine;
    write_program(machine.dir / "usr/bin/python3.9", 0);
    fs::path const folder = machine.dir / "workspace";
    fs::path const marker = machine.dir / "marker";
    // Running this script would leave the marker behind, so its absence at the end proves that
    // even the probe did not start it.
    write_text(folder / "python3", "#!/bin/sh\necho ran >" + marker.string() + "\n");
    fs::permissions(folder / "python3", fs::perms(0755));
    // The "." stands first, so a plain lookup of python3 would reach the workspace's copy before
    // anything else.
    EnvOverride const path{"PATH", ".:" + machine.bin().string()};
    fs::path const started_in = fs::current_path();
    fs::current_path(folder);

    auto const resolved = resolve_python(*machine.env, machine.places);

    // The current folder belongs to the whole process, so it is put back before the first
    // assertion; an ASSERT that fails returns at once and would leave later tests in a temporary
    // folder.
    fs::current_path(started_in);
    ASSERT_TRUE(resolved) << resolved.error().text();
    EXPECT_EQ(resolved->interpreter, (machine.dir / "usr/bin/python3.9").string());
    EXPECT_FALSE(fs::exists(marker));
}

TEST(PythonResolution, a_setting_that_fails_is_the_answer_even_when_another_python_runs) {
    IsolatedMachine machine;
    // Working interpreters are present on PATH and in the managed environment, so a fallback would
    // succeed and be noticed.
    write_program(machine.bin() / "python3", 0);
    write_program(jupyter_env_tool(*machine.env, "python"), 0);
    write_program(machine.dir / "broken-python", 1);
    // A path that does not exist and a program that exits with 1 give the same message.
    for (std::string const& setting :
         {(machine.dir / "missing/python").string(), (machine.dir / "broken-python").string()}) {
        machine.configure(setting);
        auto const resolved = resolve_python(*machine.env, machine.places);
        ASSERT_FALSE(resolved);
        EXPECT_EQ(resolved.error().text(), "the configured Python (" + setting +
                                               ") failed to run \u2014 fix or clear the interpreter path in "
                                               "Settings");
        // The status keeps the setting that failed next to the error, while the interpreter and
        // its source are null.
        EXPECT_EQ(to_compact_json(python_interpreter_status(*machine.env, machine.places)),
                  to_compact_json(Json{{"configured", setting},
                                       {"resolved", nullptr},
                                       {"source", nullptr},
                                       {"error", resolved.error().text()}}));
    }
}

TEST(PythonResolution, with_no_python_anywhere_the_status_says_so) {
    IsolatedMachine machine;
    machine.configure(" \n\t\n");
    EXPECT_EQ(read_configured_python(*machine.env), std::nullopt) << "white space only counts as no setting";
    EXPECT_EQ(
        to_compact_json(python_interpreter_status(*machine.env, machine.places)),
        to_compact_json(Json{
            {"configured", nullptr}, {"resolved", nullptr}, {"source", nullptr}, {"error", no_python_text}}));

    // With no python3 on PATH, the second bare name, "python", is the one that answers.
    write_program(machine.bin() / "python", 0);
    EXPECT_EQ(to_compact_json(python_interpreter_status(*machine.env, machine.places)),
              R"({"configured":null,"resolved":"python","source":"system","error":null})");
}

TEST(PythonResolution, the_probe_passes_exactly_on_exit_status_zero) {
    TempDir dir;
    write_program(dir / "ok", 0);
    write_program(dir / "fails", 2);
    // The script would exit with 0 if it could be started; it fails only for want of the execute
    // permission.
    write_text(dir / "not-executable", "#!/bin/sh\nexit 0\n");
    EXPECT_TRUE(python_runs((dir / "ok").string()));
    EXPECT_FALSE(python_runs((dir / "fails").string()));
    EXPECT_FALSE(python_runs((dir / "not-executable").string()));
    EXPECT_FALSE(python_runs((dir / "missing").string()));
    EXPECT_FALSE(python_runs("tamsu-no-such-program"));
}

TEST(PythonResolution, the_interpreter_setting_is_whole_after_any_kill) {
    TempDir dir;
    EnvState const env = new_app_env(dir / "app", dir / "resources", std::nullopt, "1.0.0");
    // The two values differ in length and content, so a file that is cut short or mixes both
    // equals neither of them.
    std::string const first = "/opt/first/bin/python3";
    std::string const second = "/opt/a/much/longer/second/path/bin/python3.12";
    // The setting is stored once beforehand, so a whole value is there even if the first kill
    // comes before any new write ends.
    ASSERT_TRUE(write_configured_python(*env, first));
    testing::expect_whole_after_kills(
        python_path_file(*env),
        [&](bool write_first) { (void)write_configured_python(*env, write_first ? first : second); }, first,
        second);
}

} // namespace
} // namespace tamsu
