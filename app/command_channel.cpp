/*
 * Takes a call from a page through admission and on to the code that answers it. A refused call is
 * rejected with the reason, a "plugin:" command goes to the shell's operations, and the others go
 * to the command dispatcher, whose answer resolves or rejects the page's call.
 */
#include "app/command_channel.h"

#include "app/capability/capability.h"
#include "app/commands/dispatcher.h"
#include "app/shell_operations.h"

#include <memory>

namespace tamsu {

void handle_page_call(Application& app, platform::PageCall call, platform::CallReply reply) {
    auto const origin = call.from_own_origin ? PageOrigin::Local : PageOrigin::Remote;
    if (auto admitted = admit_call(call.command, call.window_label, origin); !admitted) {
        reply.reject(admitted.error().text());
        return;
    }
    if (call.command.starts_with("plugin:")) {
        run_shell_operation(app, std::move(call), std::move(reply));
        return;
    }
    // Shared because two places may need the reply: the answer, which can outlast this function,
    // and the rejection of an unknown command below.
    auto shared_reply = std::make_shared<platform::CallReply>(std::move(reply));
    Answer answer = [shared_reply](Result<Json> result) {
        if (result)
            shared_reply->resolve(*result);
        else
            shared_reply->reject(result.error().text());
    };
    // Only the arguments are moved out of the call, so its command name is still whole for the
    // message.
    if (invoke_handler(app, call.command, Payload{std::move(call.arguments)}, std::move(answer)) ==
        Handled::No)
        shared_reply->reject("Command " + call.command + " not found");
}

} // namespace tamsu
