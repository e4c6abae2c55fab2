#pragma once

#include "core/support/json.h"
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

// An agent configuration whose provider "scripted" is the model at `port`, the default and small model.
Json scripted_model_config(std::uint16_t port);

// Whether a request to the model carried `text` in a tool result, as the next step of a turn does.
bool model_received_tool_result(std::filesystem::path const& request_log, std::string const& text);

// Whether any request to the model carried `text` anywhere.
bool model_received(std::filesystem::path const& request_log, std::string const& text);

} // namespace tamsu::testing
