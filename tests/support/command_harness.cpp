#include "tests/support/command_harness.h"

#include "app/setup.h"
#include "core/web_assets/embedded_assets.h"

#include <chrono>

namespace tamsu::testing {

CommandHarness::CommandHarness() {
    auto states = std::make_unique<StateRegistry>();
    register_component_states(*states);
    m_app =
        std::make_unique<Application>(MUST(generated_context(embedded_frontend_assets())), std::move(states));
    std::filesystem::path const root = m_dir.path();
    SystemFolders const folders{
        [root](std::string_view identifier) -> Result<std::filesystem::path> {
            return root / "data" / identifier;
        },
        [root]() -> Result<std::filesystem::path> { return root / "resources"; },
        [root]() -> std::optional<std::filesystem::path> { return root / "Documents"; },
    };
    MUST(setup_app(*m_app, folders));
}

std::filesystem::path CommandHarness::app_data_dir() const {
    return env_state(*m_app)->app_data_dir;
}

std::future<Result<Json>> CommandHarness::call_async(std::string_view command, Payload payload,
                                                     Dispatcher const* dispatcher) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto answer = promise->get_future();
    Answer const settle = [promise](Result<Json> result) { promise->set_value(std::move(result)); };
    Handled const handled = dispatcher ? dispatcher->invoke(*m_app, command, std::move(payload), settle)
                                       : invoke_handler(*m_app, command, std::move(payload), settle);
    if (handled == Handled::No)
        promise->set_value(Error("Command " + std::string(command) + " not found"));
    return answer;
}

Result<Json> CommandHarness::call(std::string_view command, Json payload, Dispatcher const* dispatcher) {
    auto answer = call_async(command, Payload{std::move(payload)}, dispatcher);
    if (answer.wait_for(std::chrono::seconds(300)) != std::future_status::ready)
        return Error("the command did not answer within 300 s");
    return answer.get();
}

} // namespace tamsu::testing
