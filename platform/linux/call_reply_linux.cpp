/*
 * Brings the answer to a page call from whichever thread settles it to WebKit. A CallReply
 * forwards to its Channel, which lets the first answer through and posts it to the main loop.
 * Dropping the last owner of an unsettled Channel takes the same path with an error.
 */
#include "call_reply.h"
#include "main_loop_tasks.h"

#include <atomic>
#include <webkit2/webkit2.h>

namespace tamsu::platform {

// The reply of one page call. Its WebKit objects are touched on the main thread only, so
// whoever settles the call hands them to a task posted there.
struct CallReply::Channel {
    // One reference to each object is held from construction until the posted task releases it;
    // the destructor frees neither directly.
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
    std::atomic<bool> settled = false;

    Channel(WebKitScriptMessageReply* message_reply, JSCContext* js_context)
        : reply(webkit_script_message_reply_ref(message_reply)),
          context(JSC_CONTEXT(g_object_ref(js_context))) {}
    Channel(Channel const&) = delete;
    Channel& operator=(Channel const&) = delete;

    void settle(std::optional<std::string> value_json, std::string error) {
        // The atomic exchange lets one caller through even when two threads race: after resolve, a
        // reject or the destructor's own settle returns here.
        if (settled.exchange(true))
            return;
        // Captures copies of the pointers, not `this`, because the Channel may be destroyed before
        // the task runs.
        invoke_on_main(
            [reply = reply, context = context, value_json = std::move(value_json), error = std::move(error)] {
                if (value_json) {
                    // The page receives the JSON text as a string, not as a parsed value.
                    JSCValue* value = jsc_value_new_string(context, value_json->c_str());
                    webkit_script_message_reply_return_value(reply, value);
                    g_object_unref(value);
                } else {
                    webkit_script_message_reply_return_error_message(reply, error.c_str());
                }
                webkit_script_message_reply_unref(reply);
                g_object_unref(context);
            });
    }

    ~Channel() { settle(std::nullopt, "the call was dropped without an answer"); }
};

CallReply::CallReply(std::shared_ptr<Channel> channel) : m_channel(std::move(channel)) {}
CallReply::CallReply(CallReply&&) noexcept = default;
CallReply& CallReply::operator=(CallReply&&) noexcept = default;
CallReply::~CallReply() = default;

void CallReply::resolve(Json const& value) {
    if (m_channel)
        m_channel->settle(to_compact_json(value), {});
}

void CallReply::reject(std::string const& error) {
    // A moved-from reply has no channel, so settling it does nothing.
    if (m_channel)
        m_channel->settle(std::nullopt, error);
}

CallReply reply_to_page_message(WebKitScriptMessageReply* reply, JSCContext* context) {
    return CallReply(std::make_shared<CallReply::Channel>(reply, context));
}

} // namespace tamsu::platform
