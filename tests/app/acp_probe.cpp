// The back end's ACP commands for a front-end test: reads one call a line on standard input,
// {"id": n, "command": "acp_start", "args": {...}}, runs it through the real dispatcher and answers
// {"id": n, "ok": true, "value": ...} or {"id": n, "ok": false, "error": "..."}; every event the
// application sends the page is written as {"event": name, "payload": ...}. Ends every agent and
// exits when its standard input closes.
// Usage: acp_probe
#include "app/managed_states.h"
#include "app/terminals/acp_agents.h"
#include "core/support/json.h"
#include "tamsu/platform/process.h"
#include "tests/support/command_harness.h"
#include "tests/support/event_recorder.h"

#include <chrono>
#include <iostream>
#include <mutex>
#include <string>

namespace {

using namespace tamsu;

std::mutex output_lock;

void write_line(Json const& message) {
    std::lock_guard const guard(output_lock);
    std::cout << to_compact_json(message) << std::endl;
}

// The window's part: events go to standard output instead of a page.
class PrintingShell : public testing::EventRecorder {
  public:
    void emit(std::string const& event, Json const& payload) override {
        write_line({{"event", event}, {"payload", payload}});
    }
};

} // namespace

int main() {
    // As the application does at start: an agent that has gone is a write error, not a signal.
    platform::ignore_sigpipe_process_wide();
    testing::CommandHarness harness;
    PrintingShell shell;
    harness.app().attach_shell(&shell);
    std::string line;
    while (std::getline(std::cin, line)) {
        auto const call = parse_json(line);
        if (!call || !call->is_object())
            continue;
        Json const id = call->value("id", Json());
        auto const answer =
            harness.call(call->value("command", std::string()), call->value("args", Json::object()));
        if (answer)
            write_line({{"id", id}, {"ok", true}, {"value", *answer}});
        else
            write_line({{"id", id}, {"ok", false}, {"error", answer.error().text()}});
    }
    auto const agents = harness.app().states().get<AcpState>();
    // The agents' threads hold the application until the stop has ended them.
    (void)stop_all_acp_agents(*agents, std::chrono::seconds(60));
    harness.app().attach_shell(nullptr);
}
