#pragma once

#include "app/application.h"
#include "app/commands/dispatcher.h"
#include "tests/support/temp_dir.h"

#include <future>
#include <memory>
#include <string_view>

namespace tamsu::testing {

// Calls commands the way the front end does, without a window: an application whose folders lie
// in a temporary folder, set up as at start.
class CommandHarness {
  public:
    CommandHarness();

    Application& app() { return *m_app; }
    std::filesystem::path const& root() const { return m_dir.path(); }
    std::filesystem::path app_data_dir() const;

    // Through the application's own dispatcher, or `dispatcher` when given. A name that no
    // command has is refused as the window refuses it.
    std::future<Result<Json>> call_async(std::string_view command, Payload payload,
                                         Dispatcher const* dispatcher = nullptr);
    // Waits for the answer (at most 300 s: a loaded machine is slow, a hung command is not).
    Result<Json> call(std::string_view command, Json payload = Json::object(),
                      Dispatcher const* dispatcher = nullptr);

  private:
    TempDir m_dir;
    std::unique_ptr<Application> m_app;
};

} // namespace tamsu::testing
