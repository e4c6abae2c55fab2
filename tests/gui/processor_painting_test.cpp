// Whether the web processes paint on the processor: only where /dev/dri offers no GPU to render,
// and never over a choice the user made in the environment.
#include "platform/linux/processor_painting.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tamsu::platform {
namespace {

constexpr char const* variables[] = {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "WEBKIT_DISABLE_COMPOSITING_MODE"};

void unset_variables() {
    for (char const* variable : variables)
        ::unsetenv(variable);
}

class DriFolder {
  public:
    explicit DriFolder(std::vector<std::string> const& devices) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsu-dri-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
        for (auto const& device : devices)
            std::ofstream(m_path / device).put('\0');
    }
    ~DriFolder() { std::filesystem::remove_all(m_path); }
    std::filesystem::path const& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

TEST(ProcessorPainting, is_chosen_only_where_no_render_node_is_offered) {
    struct Case {
        std::vector<std::string> devices;
        bool offers;
    };
    for (Case const& example : std::vector<Case>{
             {{}, false}, {{"card0"}, false}, {{"card0", "renderD128"}, true}, {{"renderD129"}, true}}) {
        DriFolder const folder(example.devices);
        unset_variables();
        paint_on_processor_without_gpu(folder.path());
        EXPECT_EQ(offers_render_node(folder.path()), example.offers)
            << testing::PrintToString(example.devices);
        for (char const* variable : variables)
            EXPECT_EQ(std::getenv(variable) == nullptr, example.offers)
                << variable << " " << testing::PrintToString(example.devices);
    }
    unset_variables();
    paint_on_processor_without_gpu(std::filesystem::temp_directory_path() / "tamsu-no-such-folder");
    for (char const* variable : variables)
        EXPECT_STREQ(std::getenv(variable), "1") << variable;
    unset_variables();
}

TEST(ProcessorPainting, leaves_the_users_own_choice) {
    DriFolder const folder({});
    for (char const* variable : variables)
        ::setenv(variable, "0", 1);
    paint_on_processor_without_gpu(folder.path());
    for (char const* variable : variables)
        EXPECT_STREQ(std::getenv(variable), "0") << variable;
    unset_variables();
}

} // namespace
} // namespace tamsu::platform
