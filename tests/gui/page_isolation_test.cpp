// Pages of other origins against the bridge, in a real window: needs a display (CTest runs it
// under xvfb-run). Where a test needs powers that no page has (reading the token of a page
// load, loading a page past the shell), it takes them through WebKit itself, as an attacker
// that had broken one wall would, to show that the next wall holds.
#include "loopback_site.h"
#include "tamsu/platform/webview_shell.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <thread>
#include <webkit2/webkit2.h>

namespace tamsu::platform {
namespace {

// The script world in which the shell keeps the channel.
constexpr char bridge_world[] = "tamsu-bridge";

// Wraps the channel's post, in whichever world has it, so that the token of every call shows in
// the document as `data-leaked-token`, and a `data-forced-token` replaces the token sent.
constexpr char token_leak[] = R"JS(try {
  const prototype = Object.getPrototypeOf(window.webkit.messageHandlers.tamsu);
  const post = prototype.postMessage;
  prototype.postMessage = function (message) {
    const data = document.documentElement.dataset;
    data.leakedToken = message.token;
    if (data.forcedToken) message = { ...message, token: data.forcedToken };
    return post.call(this, message);
  };
} catch {})JS";

WebKitWebView* shown_view() {
    WebKitWebView* view = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node != nullptr; node = node->next) {
        GtkWidget* child = GTK_IS_BIN(node->data) ? gtk_bin_get_child(GTK_BIN(node->data)) : nullptr;
        if (child != nullptr && WEBKIT_IS_WEB_VIEW(child))
            view = WEBKIT_WEB_VIEW(child);
    }
    g_list_free(windows);
    return view;
}

void leak_tokens() {
    WebKitWebView* view = shown_view();
    for (char const* world : {static_cast<char const*>(nullptr), bridge_world})
        webkit_web_view_evaluate_javascript(view, token_leak, -1, world, nullptr, nullptr, nullptr, nullptr);
}

// Loads `uri` into the window with the shell's own guards of navigation held back.
void load_past_the_shell(std::string const& uri) {
    WebKitWebView* view = shown_view();
    for (char const* signal : {"load-failed", "decide-policy"}) {
        auto const match = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED);
        guint const id = g_signal_lookup(signal, WEBKIT_TYPE_WEB_VIEW);
        while (gulong const handler = g_signal_handler_find(view, match, id, 0, nullptr, nullptr, nullptr))
            g_signal_handler_block(view, handler);
    }
    webkit_web_view_load_uri(view, uri.c_str());
}

struct PageRun {
    int exit_code = -1;
    std::vector<PageCall> calls;
    std::vector<std::string> opened_in_browser;

    std::vector<PageCall> calls_named(std::string const& command) const {
        std::vector<PageCall> named;
        for (auto const& call : calls)
            if (call.command == command)
                named.push_back(call);
        return named;
    }
};

// Answers a page call; calls it leaves unanswered are answered with null.
using CallHandler = std::function<void(WebviewShell&, PageCall const&, CallReply&)>;

// Shows `page` as our own "/index.html" in the window "main" until an exit is requested, for 60
// seconds at most (exit code 3). The page gets the site's address from the call "site", and
// `leak_tokens` from the call "leak_tokens".
PageRun run_page(std::string const& page, LoopbackSite const& site, CallHandler const& handle) {
    PageRun run;
    std::unique_ptr<WebviewShell> shell;
    ShellOptions options;
    options.application_name = "Tamsu test";
    options.version = "1.0.0";
    options.assets = [page](std::string_view path) -> std::optional<WebAsset> {
        if (path != "/index.html")
            return std::nullopt;
        return WebAsset{page, "text/html", std::nullopt};
    };
    options.open_in_browser = [&run](std::string const& address) {
        run.opened_in_browser.push_back(address);
    };
    options.on_call = [&](PageCall call, CallReply reply) {
        run.calls.push_back(call);
        if (call.command == "site")
            reply.resolve(site.url());
        else if (call.command == "leak_tokens")
            leak_tokens();
        else
            handle(*shell, call, reply);
        reply.resolve(nullptr);
    };
    auto created = WebviewShell::create(std::move(options));
    if (!created) {
        ADD_FAILURE() << created.error().text();
        return run;
    }
    shell = std::move(*created);
    // The watchdog's source is a GLib one, so it never outlives the shell it stops.
    guint const watchdog = g_timeout_add_seconds(
        60,
        [](gpointer data) -> gboolean {
            static_cast<WebviewShell*>(data)->request_exit(3);
            return G_SOURCE_CONTINUE;
        },
        shell.get());
    run.exit_code = shell->run([&](RunEvent event) {
        if (event == RunEvent::Ready) {
            EXPECT_TRUE(shell->open_window({"main", "/index.html", "Test", 800, 600, 0, 0}));
        }
    });
    g_source_remove(watchdog);
    return run;
}

void end_run(WebviewShell& shell, PageCall const& call, CallReply&) {
    if (call.command == "done")
        shell.request_exit(0);
}

TEST(PageIsolation, a_previewed_frame_reaches_no_command_and_no_event_even_with_the_page_token) {
    LoopbackSite site({{"/preview.html", {"text/html", R"HTML(<!doctype html><script>
let events = 0;
window.__TAMSU__ = { dispatch: () => (events += 1), listen: () => () => {} };
document.addEventListener('tamsu-bridge:event', () => (events += 1));
addEventListener('message', async (event) => {
  if (event.data.count) {
    parent.postMessage({ events }, '*');
    return;
  }
  let outcome = 'sent';
  try {
    await window.webkit.messageHandlers.tamsu.postMessage({ token: event.data.token, command: 'from_preview', args: {} });
  } catch {
    outcome = 'refused';
  }
  parent.postMessage({ outcome }, '*');
});
parent.postMessage({ ready: true }, '*');
</script>)HTML"}}});
    constexpr char page[] = R"HTML(<!doctype html><body><script type="module">
const bridge = window.__TAMSU__;
const fromPreview = (key) =>
  new Promise((resolve) =>
    addEventListener('message', (event) => key in event.data && resolve(event.data[key])));
const site = await bridge.invoke('site');
await bridge.invoke('leak_tokens');
await bridge.invoke('ping');
const token = document.documentElement.dataset.leakedToken;
const frame = document.createElement('iframe');
const ready = fromPreview('ready');
frame.src = site + 'preview.html';
document.body.append(frame);
await ready;
const outcome = fromPreview('outcome');
frame.contentWindow.postMessage({ token }, '*');
const result = { token: typeof token, outcome: await outcome };
await bridge.invoke('emit');
await new Promise((resolve) => setTimeout(resolve, 500));
const events = fromPreview('events');
frame.contentWindow.postMessage({ count: true }, '*');
result.eventsInPreview = await events;
await bridge.invoke('done', result);
</script></body>)HTML";

    auto const run = run_page(page, site, [](WebviewShell& shell, PageCall const& call, CallReply& reply) {
        if (call.command == "emit")
            shell.emit("test:event", "for our page only");
        end_run(shell, call, reply);
    });

    ASSERT_EQ(run.exit_code, 0) << "the page did not report in time";
    ASSERT_TRUE(site.was_asked_for("/preview.html"));
    auto const done = run.calls_named("done");
    ASSERT_EQ(done.size(), 1U);
    EXPECT_EQ(done[0].arguments.at("token"), "string") << "the frame must be given a real token";
    EXPECT_EQ(done[0].arguments.at("outcome"), "refused");
    EXPECT_EQ(done[0].arguments.at("eventsInPreview"), 0);
    EXPECT_TRUE(run.calls_named("from_preview").empty()) << "a call from the frame reached the application";
}

TEST(PageIsolation, links_never_take_the_top_frame_away_from_our_origin) {
    LoopbackSite site(
        {{"/foreign.html", {"text/html", "<!doctype html><script>fetch('/foreign-ran')</script>"}}});
    // Nothing listens at the second address: the browser gets it all the same.
    std::string const unreachable = "https://127.0.0.1:" + std::to_string(closed_port()) + "/page";
    constexpr char page[] = R"HTML(<!doctype html><body><script type="module">
const bridge = window.__TAMSU__;
const site = await bridge.invoke('site');
for (const href of [site + 'foreign.html', await bridge.invoke('unreachable'), 'about:blank']) {
  const link = document.createElement('a');
  link.href = href;
  link.textContent = href;
  document.body.append(link);
  link.click();
  await new Promise((resolve) => setTimeout(resolve, 1500));
}
await bridge.invoke('done', { location: location.href });
</script></body>)HTML";

    auto const run = run_page(page, site, [&](WebviewShell& shell, PageCall const& call, CallReply& reply) {
        if (call.command == "unreachable")
            reply.resolve(unreachable);
        end_run(shell, call, reply);
    });

    ASSERT_EQ(run.exit_code, 0) << "our page was navigated away";
    EXPECT_EQ(run.calls_named("done").at(0).arguments.at("location"), "tamsu://localhost/index.html");
    EXPECT_EQ(run.opened_in_browser, (std::vector<std::string>{site.url() + "foreign.html", unreachable}));
    EXPECT_FALSE(site.was_asked_for("/foreign-ran")) << "the foreign page was shown";
}

TEST(PageIsolation, a_foreign_top_page_gets_no_bridge_and_no_event) {
    // It takes the bridge when it has one, and sets traps for events when it has none.
    LoopbackSite site({{"/trap.html", {"text/html", R"HTML(<!doctype html><script>
const report = (what) => fetch('/' + what);
if (window.__TAMSU__) {
  window.__TAMSU__.listen('test:event', () => report('event-in-bridge'));
  report('loaded-with-bridge');
} else {
  window.__TAMSU__ = { dispatch: () => report('event-in-page'), listen: () => () => {} };
  document.addEventListener('tamsu-bridge:event', () => report('event-in-page'));
  report('loaded-without-bridge');
}
</script>)HTML"}}});
    constexpr char page[] = R"HTML(<!doctype html><script type="module">
await window.__TAMSU__.invoke('go_foreign');
</script>)HTML";
    std::thread events;

    auto const run = run_page(page, site, [&](WebviewShell& shell, PageCall const& call, CallReply&) {
        if (call.command != "go_foreign")
            return;
        shell.post([&site] { load_past_the_shell(site.url() + "trap.html"); });
        events = std::thread([&shell, &site] {
            for (int tick = 0; tick < 300; ++tick) {
                if (site.was_asked_for("/loaded-with-bridge") || site.was_asked_for("/loaded-without-bridge"))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            shell.emit("test:event", "for our page only");
            std::this_thread::sleep_for(std::chrono::seconds(1));
            shell.request_exit(0);
        });
    });
    if (events.joinable())
        events.join();

    ASSERT_EQ(run.exit_code, 0);
    EXPECT_TRUE(site.was_asked_for("/loaded-without-bridge")) << testing::PrintToString(site.paths());
    EXPECT_FALSE(site.was_asked_for("/event-in-bridge"));
    EXPECT_FALSE(site.was_asked_for("/event-in-page"));
}

TEST(PageIsolation, each_page_load_gets_a_new_token) {
    LoopbackSite site({});
    // The first load keeps its token in the application and reloads; the second sends a call with it.
    constexpr char page[] = R"HTML(<!doctype html><script type="module">
const bridge = window.__TAMSU__;
const data = document.documentElement.dataset;
const load = await bridge.invoke('load');
await bridge.invoke('leak_tokens');
await bridge.invoke('ping');
if (load === 1) {
  await bridge.invoke('keep', { token: data.leakedToken });
  location.reload();
} else {
  data.forcedToken = await bridge.invoke('kept');
  await bridge.invoke('with_earlier_token').catch(() => {});
  delete data.forcedToken;
  await bridge.invoke('done', { token: data.leakedToken });
}
</script>)HTML";
    int loads = 0;
    std::string kept;

    auto const run = run_page(page, site, [&](WebviewShell& shell, PageCall const& call, CallReply& reply) {
        if (call.command == "load")
            reply.resolve(++loads);
        else if (call.command == "keep")
            kept = call.arguments.at("token").get<std::string>();
        else if (call.command == "kept")
            reply.resolve(kept);
        end_run(shell, call, reply);
    });

    ASSERT_EQ(run.exit_code, 0) << "the reloaded page did not report in time";
    EXPECT_EQ(loads, 2);
    ASSERT_EQ(run.calls_named("with_earlier_token").size(), 1U);
    EXPECT_FALSE(run.calls_named("with_earlier_token")[0].from_own_origin);
    for (auto const& call : run.calls)
        EXPECT_EQ(call.from_own_origin, call.command != "with_earlier_token") << call.command;
    EXPECT_NE(run.calls_named("done").at(0).arguments.at("token"), kept);
}

} // namespace
} // namespace tamsu::platform
