/*
 * Plants a symbolic link where an operation is about to write or delete, runs the operation and
 * compares the folder outside before and after. An operation may refuse, replace the link or leave
 * the spot alone, as long as nothing outside changes. The cases form one table of a link to plant,
 * an operation to run and the expected outcome, and every case runs in a fresh environment, so no
 * link or written file reaches the next one.
 */
#include "core/workspace/file_writes.h"
#include "core/workspace/harness_seed.h"
#include "core/workspace/locations.h"
#include "core/workspace/project_import.h"
#include "core/workspace/shipped_examples.h"
#include "core/workspace/switching.h"
#include "tests/core/workspace/workspace_env.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// A workspace, a folder the user picks and a folder outside both that planted links point at.
struct PlantedEnv : testing::WorkspaceEnv {
    // These paths build on the base class's folder, which exists by then because a base class is
    // constructed before the members.
    fs::path ws = dir / "ws";
    fs::path picked = dir / "picked";
    fs::path outside = dir / "outside";

    PlantedEnv() {
        fs::create_directories(ws);
        set_location("active-workspace.txt", ws.string());
        // Called for its side effect: asking for the base folder creates it with its layout.
        MUST(base_workspace_dir(*env));
        write_text(picked / "data.csv", "x\n");
        write_text(outside / "target.txt", "outside");
        write_text(outside / "deep" / "keep.txt", "keep");
        write_text(env->resource_dir / "examples" / "climate-trends" / "README.md", "example");
        write_text(env->resource_dir / "examples" / "climate-trends" / "data" / "co2.csv", "year\n");
        write_text(env->resource_dir / "harness" / "AGENTS.md", "harness");
        write_text(env->resource_dir / "harness" / "tools" / "run.sh", "#!/bin/sh\n");
    }

    // Every entry below the outside folder with its content, to tell that nothing changed there.
    std::map<std::string, std::string> outside_state() const {
        // Keys are paths relative to the outside folder. A file that is added, removed or
        // rewritten there therefore makes two of these maps differ, and so does a new empty
        // folder.
        std::map<std::string, std::string> state;
        for (auto const& entry : fs::recursive_directory_iterator(outside)) {
            auto const name = fs::relative(entry.path(), outside).string();
            state[name] = entry.is_directory() ? "<folder>" : read_text(entry.path());
        }
        return state;
    }
};

std::string answer_of(Result<void> const& answer) {
    return answer ? "ok" : "refused";
}

// Only success or refusal is compared, so the wording of an error plays no part in the table.
template <typename T> std::string answer_of(Result<T> const& answer) {
    return answer ? "ok" : "refused";
}

TEST(PlantedLinks, no_write_follows_a_link_out_of_the_workspace_or_the_picked_folder) {
    using Step = std::function<void(PlantedEnv&)>;
    using Operation = std::function<std::string(PlantedEnv&)>;
    Operation const mark_session = [](PlantedEnv& e) {
        return answer_of(record_session_marker(*e.env, "ses_1"));
    };
    Operation const import_in_place = [](PlantedEnv& e) {
        return answer_of(import_project_core(*e.env, e.picked.string(), "in-place"));
    };
    Operation const import_copy = [](PlantedEnv& e) {
        return answer_of(import_project_core(*e.env, e.picked.string(), "copy"));
    };
    // The folder already lies below the base folder's sessions and no mode is given. It comes into
    // being as the parent folder of the planted link.
    Operation const adopt = [](PlantedEnv& e) {
        return answer_of(
            import_project_core(*e.env, e.default_base().string() + "/sessions/s", std::nullopt));
    };
    Operation const install = [](PlantedEnv& e) {
        return answer_of(install_example_folder(*e.env, "climate-trends"));
    };
    // The seeding reports nothing here, so "ok" is fixed and these cases rest on the state of the
    // files alone.
    Operation const seed = [](PlantedEnv& e) {
        seed_harness(*e.env, e.ws);
        return std::string("ok");
    };
    // The name is captured by value because the operation runs long after this call has returned.
    auto const discard = [](std::string name) -> Operation {
        return [name](PlantedEnv& e) { return answer_of(delete_workspace_file(*e.env, name)); };
    };
    // Both paths are relative to the environment's folder, which differs from case to case, so
    // they are joined only when the step runs.
    auto const link = [](std::string target, std::string at) -> Step {
        return [target, at](PlantedEnv& e) {
            fs::path const place = e.dir / at;
            // Only the link's own parent folders are made, never its target. A target such as
            // "outside/new.txt" thus stays missing and the link dangles.
            fs::create_directories(place.parent_path());
            fs::create_symlink(e.dir / target, place);
        };
    };
    // The paths in the last two fields are relative to the environment's folder, and an empty one
    // is not checked.
    struct Case {
        std::string_view what;
        Step plant;
        Operation operation;
        std::string answer;
        // A regular file that the operation leaves inside, and a link that it takes away.
        std::string landed;
        std::string gone;
    };
    // A dangling link is the subtle case: writing through it would create its target. With a
    // marker linked to "outside/new.txt", a plain write would add new.txt outside and the
    // comparison would fail; instead a regular file must take the link's place. For a linked
    // folder there is nothing to replace, so the operation either refuses or answers "ok" without
    // writing there.
    Case const cases[] = {
        {"marker, linked data folder", link("outside", "ws/.veyra"), mark_session, "refused", "", ""},
        {"marker, linked marker", link("outside/target.txt", "ws/.veyra/session.txt"), mark_session, "ok",
         "ws/.veyra/session.txt", ""},
        {"marker, dangling marker", link("outside/new.txt", "ws/.veyra/session.txt"), mark_session, "ok",
         "ws/.veyra/session.txt", ""},
        {"in place, linked data folder", link("outside", "picked/.veyra"), import_in_place, "ok", "", ""},
        {"in place, linked marker", link("outside/target.txt", "picked/.veyra/.no-snapshots"),
         import_in_place, "ok", "picked/.veyra/.no-snapshots", ""},
        {"in place, linked git folder", link("outside", "picked/.git"), import_in_place, "ok",
         "picked/.veyra/.no-snapshots", ""},
        {"in place, linked git info", link("outside", "picked/.git/info"), import_in_place, "ok", "", ""},
        {"in place, linked exclude", link("outside/target.txt", "picked/.git/info/exclude"), import_in_place,
         "ok", "", ""},
        {"in place, dangling exclude", link("outside/new.txt", "picked/.git/info/exclude"), import_in_place,
         "ok", "", ""},
        {"copy, linked agents file", link("outside/target.txt", "picked/AGENTS.md"), import_copy, "ok",
         "Documents/Tamsu/projects/picked/.veyra/IMPORTED_FROM.md", ""},
        {"copy, dangling agents file", link("outside/new.md", "picked/AGENTS.md"), import_copy, "ok", "", ""},
        {"adopt, linked data folder", link("outside", "Documents/Tamsu/sessions/s/.veyra"), adopt, "refused",
         "", ""},
        {"adopt, linked record", link("outside/target.txt", "Documents/Tamsu/sessions/s/.veyra/project.json"),
         adopt, "ok", "Documents/Tamsu/sessions/s/.veyra/project.json", ""},
        {"example, linked folder", link("outside", "ws/climate-trends"), install, "refused", "", ""},
        {"example, linked subfolder", link("outside", "ws/climate-trends/data"), install, "refused", "", ""},
        {"example, dangling file", link("outside/new.md", "ws/climate-trends/README.md"), install, "ok",
         "ws/climate-trends/README.md", ""},
        {"harness, linked subfolder", link("outside", "ws/tools"), seed, "ok", "", ""},
        {"harness, dangling file", link("outside/new.md", "ws/AGENTS.md"), seed, "ok", "ws/AGENTS.md", ""},
        {"discard, link to an outside file", link("outside/target.txt", "ws/link.txt"), discard("link.txt"),
         "ok", "", "ws/link.txt"},
        {"discard, link to an outside folder", link("outside/deep", "ws/deep"), discard("deep"), "ok", "",
         "ws/deep"},
        {"discard, dangling link", link("outside/new.txt", "ws/dangling.txt"), discard("dangling.txt"), "ok",
         "", "ws/dangling.txt"},
    };
    for (Case const& c : cases) {
        PlantedEnv e;
        c.plant(e);
        // Taken after planting and before the operation, so a difference can come only from the
        // operation.
        auto const before = e.outside_state();
        EXPECT_EQ(c.operation(e), c.answer) << c.what;
        EXPECT_EQ(e.outside_state(), before) << c.what;
        if (!c.landed.empty()) {
            // The status is that of the entry itself. A link still in place would otherwise pass
            // as the regular file it points at.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.dir / c.landed))) << c.what;
        }
        if (!c.gone.empty()) {
            // Following the link would make a dangling one look gone while it is still there.
            EXPECT_FALSE(fs::exists(fs::symlink_status(e.dir / c.gone))) << c.what;
        }
    }
}

} // namespace
} // namespace tamsu
