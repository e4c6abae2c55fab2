#pragma once

// The application as the benchmarks drive it: set up over folders of a scratch root, and its
// commands called through the dispatcher as the page calls them.
#include "app/application.h"
#include "app/commands/dispatcher.h"
#include "app/managed_states.h"
#include "app/setup.h"
#include "core/support/json.h"
#include "core/web_assets/embedded_assets.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tamsu::bench {

inline std::unique_ptr<Application> new_application(std::filesystem::path const& root) {
    auto states = std::make_unique<StateRegistry>();
    register_component_states(*states);
    auto app =
        std::make_unique<Application>(MUST(generated_context(embedded_frontend_assets())), std::move(states));
    SystemFolders const folders{
        [root](std::string_view identifier) -> Result<std::filesystem::path> {
            return root / "data" / identifier;
        },
        [root]() -> Result<std::filesystem::path> { return root / "resources"; },
        [root]() -> std::optional<std::filesystem::path> { return root / "Documents"; },
    };
    MUST(setup_app(*app, folders));
    return app;
}

// The command's answer, as `reply` makes it on the thread that finished the command; a failed
// command ends the benchmark.
template <typename Reply>
auto call_with(Application& app, std::string_view command, Json payload, Reply reply)
    -> decltype(reply(std::declval<Json>())) {
    using Value = decltype(reply(std::declval<Json>()));
    auto promise = std::make_shared<std::promise<Result<Value>>>();
    auto answer = promise->get_future();
    (void)invoke_handler(app, command, Payload{std::move(payload)},
                         [promise, reply = std::move(reply)](Result<Json> result) {
                             if (result)
                                 promise->set_value(reply(std::move(*result)));
                             else
                                 promise->set_value(std::move(result.error()));
                         });
    auto result = answer.get();
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", std::string(command).c_str(), result.error().text().c_str());
        std::exit(1);
    }
    return std::move(*result);
}

inline Json call(Application& app, std::string_view command, Json payload) {
    return call_with(app, command, std::move(payload), [](Json answer) { return answer; });
}

// The text the page receives, written where the window's reply writes it.
inline std::string call_for_page_text(Application& app, std::string_view command, Json payload) {
    return call_with(app, command, std::move(payload),
                     [](Json const& answer) { return to_compact_json(answer); });
}

} // namespace tamsu::bench
