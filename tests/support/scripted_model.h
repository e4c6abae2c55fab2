#pragma once

#include "tamsu/platform/process.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tamsu::testing {

// The scripted model endpoint of tests/fakes, which ends when its standard input closes.
struct ScriptedModel {
    platform::ChildProcess process;
    std::uint16_t port = 0;
};

// Starts it on a free loopback port, appending each chat request it receives to `request_log`.
std::optional<ScriptedModel> start_scripted_model(std::filesystem::path const& request_log);

// Whether a request to the model carried `text` in a tool result, as the next step of a turn does.
bool model_received_tool_result(std::filesystem::path const& request_log, std::string const& text);

// Whether any request to the model carried `text` anywhere.
bool model_received(std::filesystem::path const& request_log, std::string const& text);

} // namespace tamsu::testing
