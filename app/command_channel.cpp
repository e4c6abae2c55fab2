#include "app/command_channel.h"

#include "app/capability/capability.h"
#include "core/runtime/debug_log.h"

namespace tamsu {

void handle_page_call(Application& app, platform::PageCall call, platform::CallReply reply) {
    auto const origin = call.from_own_origin ? PageOrigin::Local : PageOrigin::Remote;
    if (auto admitted = admit_call(call.command, call.window_label, origin); !admitted) {
        reply.reject(admitted.error().text());
        return;
    }
    if (call.command.starts_with("plugin:")) {
        reply.reject(call.command + " is not available yet");
        return;
    }
    if (call.command == "log_debug") {
        auto const message = call.arguments.find("message");
        if (message == call.arguments.end() || !message->is_string()) {
            reply.reject(
                "invalid args `message` for command `log_debug`: command log_debug missing required key "
                "message");
            return;
        }
        append_runtime_log(*env_state(app), message->get<std::string>());
        reply.resolve(nullptr);
        return;
    }
    reply.reject("Command " + call.command + " not found");
}

} // namespace tamsu
