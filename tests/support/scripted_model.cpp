/*
 * Runs a scripted model server as a node child process and gives tests the means to point an agent
 * at it and see what it was asked. The start waits for the child to announce its port on standard
 * output; that port goes into the agent configuration. The two queries read the request log afresh
 * on each call, so they can be repeated while the model is still writing to it.
 */
#include "tests/support/scripted_model.h"

#include "core/support/json.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace tamsu::testing {

using namespace std::chrono_literals;

std::optional<ScriptedModel> start_scripted_model(std::filesystem::path const& request_log) {
    platform::ProcessOptions options;
    options.program = "node";
    options.arguments = {TAMSU_SCRIPTED_MODEL};
    platform::Environment environment = platform::Environment::current();
    environment.set("TAMSU_SCRIPTED_MODEL_LOG", request_log.string());
    options.environment = std::move(environment);
    options.stdin_mode = platform::Stdio::Pipe;
    options.stdout_mode = platform::Stdio::Pipe;
    auto child = platform::spawn_process(options);
    if (!child) {
        ADD_FAILURE() << child.error().text();
        return std::nullopt;
    }
    std::string output;
    auto const deadline = std::chrono::steady_clock::now() + 120s;
    // A pipe may deliver the announcement in pieces, so chunks are gathered until a line feed
    // arrives. Each poll lasts at most 500 ms, so the deadline is looked at again even when the
    // child stays silent.
    while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd poll_fd{child->stdout_pipe().get(), POLLIN, 0};
        if (::poll(&poll_fd, 1, 500) <= 0)
            continue;
        char chunk[256];
        ssize_t const count = ::read(child->stdout_pipe().get(), chunk, sizeof chunk);
        // End of file means that the child closed its output, usually by exiting, so waiting
        // longer is pointless.
        if (count <= 0)
            break;
        output.append(chunk, static_cast<std::size_t>(count));
    }
    if (!output.starts_with("listening ")) {
        ADD_FAILURE() << "the scripted model did not start: " << output;
        return std::nullopt;
    }
    // The prefix "listening " is 10 characters long, and `stoi` stops at the line feed: "listening
    // 40123\n" gives 40123.
    std::uint16_t const port = static_cast<std::uint16_t>(std::stoi(output.substr(10)));
    return ScriptedModel{std::move(*child), port};
}

// Whether a request to the model carried `text` in a tool result, as the next step of a turn does.
bool model_received_tool_result(std::filesystem::path const& request_log, std::string const& text) {
    std::error_code error;
    if (!std::filesystem::exists(request_log, error))
        return false;
    std::string const lines = read_text(request_log);
    // Each line of the log is one JSON request. A last line without a line feed ends at the size
    // of the text, which puts `start` past the end and finishes the loop.
    for (std::size_t start = 0, end; start < lines.size(); start = end + 1) {
        end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        auto const request =
            parse_json(std::string_view(lines).substr(start, end - start), DuplicateKeys::KeepLast);
        // A line that does not parse, such as one still being written, is passed over and can
        // match on a later call.
        if (!request || !request->is_object() || !request->contains("messages"))
            continue;
        for (Json const& message : (*request)["messages"]) {
            if (message.value("role", "") != "tool")
                continue;
            Json const& content = message["content"];
            // Content that is not a plain string, such as a list of parts, is searched in its JSON
            // form, where quotes and line feeds inside `text` would appear escaped.
            std::string const content_text =
                content.is_string() ? content.get<std::string>() : content.dump();
            if (content_text.find(text) != std::string::npos)
                return true;
        }
    }
    return false;
}

Json scripted_model_config(std::uint16_t port) {
    Json config = Json::object();
    config["provider"] = Json::parse(R"({"scripted":{"npm":"@ai-sdk/openai-compatible","name":"Scripted",
        "models":{"scripted":{"name":"Scripted","tool_call":true}}}})");
    config["provider"]["scripted"]["options"] =
        Json::object({{"baseURL", "http://127.0.0.1:" + std::to_string(port) + "/v1"}, {"apiKey", "x"}});
    // The form is provider key, slash, model key; both keys are "scripted" in the block above.
    config["model"] = "scripted/scripted";
    config["small_model"] = "scripted/scripted";
    return config;
}

bool model_received(std::filesystem::path const& request_log, std::string const& text) {
    std::error_code error;
    // This searches the raw log, not decoded values, so `text` has to be written as it looks
    // inside JSON.
    return std::filesystem::exists(request_log, error) &&
           read_text(request_log).find(text) != std::string::npos;
}

} // namespace tamsu::testing
