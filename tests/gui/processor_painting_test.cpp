// Whether the web processes paint on the processor: only where /dev/dri offers no GPU to render,
// and never over a choice the user made in the environment.
#include "platform/linux/processor_painting.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace tamsu::platform {
namespace {

using tamsu::testing::EnvOverride;
using tamsu::testing::TempDir;

constexpr char const* variables[] = {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "WEBKIT_DISABLE_COMPOSITING_MODE"};

// Every painting variable as `value` (unset with none) until the result is dropped.
std::list<EnvOverride> painting_variables(std::optional<std::string> const& value) {
    // A list builds each override in place and never moves it when it grows, as a vector would.
    std::list<EnvOverride> overrides;
    for (char const* variable : variables)
        overrides.emplace_back(variable, value);
    return overrides;
}

TEST(ProcessorPainting, is_chosen_only_where_no_render_node_is_offered) {
    struct Case {
        // Names of empty plain files put into the folder; they stand for device nodes, so the
        // check has to go by name.
        std::vector<std::string> devices;
        bool offers;
    };
    for (Case const& example : std::vector<Case>{
             {{}, false}, {{"card0"}, false}, {{"card0", "renderD128"}, true}, {{"renderD129"}, true}}) {
        TempDir const folder;
        for (auto const& device : example.devices)
            tamsu::testing::write_text(folder / device, "");
        // Unset before the call, or a value from the surrounding environment would pass for the
        // user's choice and be left alone. The overrides last until the end of the round, so each
        // case starts afresh.
        auto const unset = painting_variables(std::nullopt);
        paint_on_processor_without_gpu(folder.path());
        EXPECT_EQ(offers_render_node(folder.path()), example.offers)
            << ::testing::PrintToString(example.devices);
        // With only "card0" nothing is offered, so both variables must be set; with "renderD128"
        // beside it both must still be unset.
        for (char const* variable : variables)
            EXPECT_EQ(std::getenv(variable) == nullptr, example.offers)
                << variable << " " << ::testing::PrintToString(example.devices);
    }
    // A folder that does not exist counts like one without a render node: both variables become
    // "1".
    auto const unset = painting_variables(std::nullopt);
    paint_on_processor_without_gpu(std::filesystem::temp_directory_path() / "tamsu-no-such-folder");
    for (char const* variable : variables)
        EXPECT_STREQ(std::getenv(variable), "1") << variable;
}

TEST(ProcessorPainting, leaves_the_users_own_choice) {
    TempDir const folder;
    // The empty folder alone would lead to "1", so a "0" that survives shows that a value already
    // set wins, even one that says no.
    auto const chosen = painting_variables("0");
    paint_on_processor_without_gpu(folder.path());
    for (char const* variable : variables)
        EXPECT_STREQ(std::getenv(variable), "0") << variable;
}

TEST(ProcessorPainting, is_told_to_the_page_as_the_environment_has_it) {
    struct Case {
        std::optional<std::string> value;
        bool paints;
    };
    // Unset and "0" mean no; other values need not be "1" to mean yes, as "yes" shows.
    for (Case const& example :
         std::vector<Case>{{std::nullopt, false}, {"0", false}, {"1", true}, {"yes", true}}) {
        EnvOverride const compositing{"WEBKIT_DISABLE_COMPOSITING_MODE", example.value};
        EXPECT_EQ(pages_paint_on_processor(), example.paints) << example.value.value_or("(unset)");
    }
    TempDir const folder;
    // Cleared again so that the answer below can come only from what the call itself sets.
    auto const unset = painting_variables(std::nullopt);
    paint_on_processor_without_gpu(folder.path());
    EXPECT_TRUE(pages_paint_on_processor()) << "chosen without a render node";
}

} // namespace
} // namespace tamsu::platform
