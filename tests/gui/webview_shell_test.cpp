// The webview shell in a real window: needs a display (CTest runs it under xvfb-run).
#include "loopback_site.h"
#include "tamsu/platform/webview_shell.h"

#include <gtest/gtest.h>
#include <thread>

namespace tamsu::platform {
namespace {

// Quotes, a closing script tag and the line separators that end a line in older script parsers.
std::string const injection =
    "</script><script>window.injected=1</script>\"'\\ \xE2\x80\xA8\xE2\x80\xA9 `${x}`";

// The script gathers its findings in `results` and sends them from the event listener, so the
// report also proves that the event arrived. The listener must be in place before 'emit' is
// called, or the event would find nobody. 'forged' is posted straight to the message handler
// without the token that the bridge adds. `injected` is read last, when the hostile text has come
// in both as a reply and as an event payload.
constexpr char page[] = R"HTML(<!doctype html>
<html><body><div id="root"></div><script type="module">
const bridge = window.__TAMSU__;
const results = { injected: false };
results.echo = await bridge.invoke('echo', { text: await bridge.invoke('injection') });
try {
  await bridge.invoke('fail');
} catch (error) {
  results.failure = error;
}
try {
  await window.webkit.messageHandlers.tamsu.postMessage({ command: 'forged' });
  results.forged = 'sent';
} catch {
  results.forged = 'refused';
}
try {
  await bridge.invoke('dropped');
} catch (error) {
  results.dropped = error;
}
bridge.listen('test:event', (payload) => {
  results.injected = window.injected === 1;
  bridge.invoke('report', { results, payload });
});
results.loopback = await fetch(await bridge.invoke('loopback_url')).then(
  (response) => response.text(),
  (error) => 'failed: ' + error,
);
await bridge.invoke('emit');
</script></body></html>)HTML";

TEST(WebviewShell, page_calls_replies_and_events_cross_the_channel_as_data) {
    // The page's origin is named here so that its fetch may read the body; otherwise
    // `results.loopback` would hold a "failed: " text.
    LoopbackSite loopback({{"/", {"text/plain", "hello", "tamsu://localhost"}}});
    std::unique_ptr<WebviewShell> shell;
    std::vector<RunEvent> run_events;
    std::vector<PageCall> calls;
    Json report;

    ShellOptions options;
    options.application_name = "Tamsu test";
    options.version = "1.2.3";
    options.assets = [](std::string_view path) -> std::optional<WebAsset> {
        if (path != "/index.html")
            return std::nullopt;
        return WebAsset{page, "text/html", std::nullopt};
    };
    options.on_call = [&](PageCall call, CallReply reply) {
        calls.push_back(call);
        if (call.command == "injection") {
            reply.resolve(injection);
        } else if (call.command == "echo") {
            // Answered from another thread: the shell must carry the answer to the main thread.
            std::thread([reply = std::move(reply), arguments = call.arguments]() mutable {
                // The thread owns the reply and a copy of the arguments, because `call` ends with
                // the handler while the thread may still run.
                reply.resolve(arguments.at("text"));
            }).detach();
        } else if (call.command == "loopback_url") {
            reply.resolve(loopback.url());
        } else if (call.command == "fail") {
            reply.reject("boom: the reason");
        } else if (call.command == "emit") {
            shell->emit("test:event", Json{{"text", injection}});
            reply.resolve(nullptr);
        } else if (call.command == "report") {
            report = call.arguments;
            reply.resolve(nullptr);
            shell->request_exit(0);
        } else if (call.command == "forged") {
            // The call does reach the handler, marked as not from our origin; this rejection is
            // what the page records as 'refused'.
            reply.reject("refused");
        }
        // "dropped": the reply goes out of scope unsettled.
    };
    auto created = WebviewShell::create(std::move(options));
    ASSERT_TRUE(created) << created.error().text();
    // The callbacks above hold `shell` by reference and use it only for page calls, which cannot
    // come before the window opens in `run`.
    shell = std::move(*created);
    EXPECT_EQ(shell->origin(), "tamsu://localhost");

    std::thread watchdog([&shell] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        shell->request_exit(3);
    });
    watchdog.detach();

    int const exit_code = shell->run([&](RunEvent event) {
        run_events.push_back(event);
        if (event == RunEvent::Ready) {
            ASSERT_TRUE(shell->open_window({"main", "/index.html", "Test", 800, 600, 400, 300}));
            // A label names one window, so a second "main" must be turned down while the first is
            // open.
            EXPECT_FALSE(shell->open_window({"main", "/index.html", "Again", 800, 600, 0, 0}));
        }
    });

    // Exit code 0 comes only from the "report" branch, 3 from the watchdog. Stopping here keeps
    // the lines below from reading a report that was never filled.
    ASSERT_EQ(exit_code, 0) << "the page did not report in time";
    EXPECT_EQ(run_events, (std::vector<RunEvent>{RunEvent::Ready, RunEvent::ExitRequested, RunEvent::Exit}));
    auto const& results = report.at("results");
    EXPECT_EQ(results.at("echo"), injection);
    EXPECT_EQ(results.at("failure"), "boom: the reason");
    EXPECT_EQ(results.at("forged"), "refused");
    // This text comes from the shell, not the handler: a reply destroyed unsettled still rejects
    // the page's promise instead of leaving it waiting.
    EXPECT_EQ(results.at("dropped"), "the call was dropped without an answer");
    EXPECT_EQ(results.at("injected"), false);
    EXPECT_EQ(results.at("loopback"), "hello")
        << "the page must reach loopback servers that answer for its origin";
    EXPECT_EQ(report.at("payload"), (Json{{"text", injection}}));

    // Only the call without a token may lose the mark of our origin; the others, sent through the
    // bridge, must all keep it.
    for (auto const& call : calls) {
        EXPECT_EQ(call.window_label, "main");
        EXPECT_EQ(call.from_own_origin, call.command != "forged") << call.command;
    }
}

} // namespace
} // namespace tamsu::platform
