// The desktop's services around a real window: the notification service on a private session bus
// and files dragged onto the window through the X server. Needs a display (CTest runs it under xvfb-run, and
// the notification test under dbus-run-session as well); one shell per process, so CTest runs
// each test on its own.
#include "platform/linux/dropped_paths.h"
#include "tamsu/platform/webview_shell.h"
#include "x_pointer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <thread>

namespace tamsu::platform {
namespace {

// Each address is passed alone, so an empty list shows that the entry was left out without
// spoiling the call. In the first case %20 becomes a space and %C3%A9 becomes é. %FF would decode
// to a byte that no valid UTF-8 text contains, and that address yields no path.
TEST(DroppedPaths, only_file_uris_of_this_machine_become_paths) {
    struct Case {
        std::string uri;
        std::vector<std::string> paths;
    };
    Case const cases[] = {
        {"file:///home/ada/data%20set/r%C3%A9sum%C3%A9.csv", {"/home/ada/data set/résumé.csv"}},
        {"file://localhost/tmp/a.txt", {"/tmp/a.txt"}},
        {"file://elsewhere.example/tmp/a.txt", {}},
        {"https://example.com/a.txt", {}},
        {"file:///tmp/%FF.bin", {}},
        {"/tmp/not-a-uri", {}},
        {"", {}},
    };
    for (auto const& [uri, paths] : cases)
        EXPECT_EQ(dropped_paths({uri}), paths) << uri;
    // A refused address in the middle leaves no gap, and the others keep their order.
    EXPECT_EQ(dropped_paths({"file:///a", "https://b/", "file:///c"}),
              (std::vector<std::string>{"/a", "/c"}));
}

std::string temporary_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tamsu-desktop-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer rather
    // than a literal.
    return mkdtemp(pattern.data());
}

ShellOptions options_with_page(std::string page) {
    ShellOptions options;
    options.application_name = "Tamsu test";
    options.version = "1.2.3";
    // The callback owns the page text, so the options can be returned and moved into the shell
    // without depending on the argument's lifetime. Any path but /index.html gets no asset.
    options.assets = [page = std::move(page)](std::string_view path) -> std::optional<WebAsset> {
        if (path != "/index.html")
            return std::nullopt;
        return WebAsset{page, "text/html", std::nullopt};
    };
    return options;
}

// Ends the loop with exit code 3 when a test has not finished in time.
void start_watchdog(WebviewShell& shell) {
    std::thread([&shell] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        // Called from outside the loop's thread. The 3 comes back from run, where the tests expect
        // 0, so a stuck test fails with its message instead of blocking for good.
        shell.request_exit(3);
    }).detach();
}

// Reads the whole file anew on each call. A missing file gives an empty list and a line that does
// not parse is skipped, so the log can be read before the service has written anything or while a
// line is half written; the next call picks that line up.
std::vector<Json> read_json_lines(std::string const& path) {
    std::vector<Json> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (auto parsed = parse_json(line))
            lines.push_back(*parsed);
    }
    return lines;
}

// The awaited calls fix the order: the permission is reported before the notification is made, and
// the listener for test:close is added only after the call to 'shown' has been answered.
constexpr char notifying_page[] = R"HTML(<!doctype html><html><body><script type="module">
const bridge = window.__TAMSU__;
await bridge.invoke('permission', { permission: Notification.permission });
const shown = new Notification('Turn finished', { body: 'a < b & "c" <i>done</i>' });
await bridge.invoke('shown');
bridge.listen('test:close', () => shown.close());
</script></body></html>)HTML";

TEST(DesktopNotifications, a_page_notification_reaches_the_notification_service_and_is_withdrawn_there) {
    std::string const log = temporary_folder() + "/notifications.jsonl";
    // Must be set before the service starts, because a child process takes its environment from
    // this one at launch.
    g_setenv("TAMSU_FAKE_NOTIFICATIONS_LOG", log.c_str(), TRUE);
    GError* error = nullptr;
    GSubprocess* daemon = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error,
                                           TAMSU_FAKES_DIR "/notification-daemon", "markup", nullptr);
    ASSERT_NE(daemon, nullptr) << error->message;
    GDataInputStream* daemon_output = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon));
    // Blocks until the service prints its line, so the page cannot notify before the service is
    // there. If the service ends first, the line is null and the check below fails.
    char* ready = g_data_input_stream_read_line(daemon_output, nullptr, nullptr, nullptr);
    ASSERT_STREQ(ready, "ready") << "the notification service did not start on the session bus";
    g_free(ready);

    std::unique_ptr<WebviewShell> shell;
    std::string permission;
    ShellOptions options = options_with_page(notifying_page);
    options.on_call = [&](PageCall call, CallReply reply) {
        if (call.command == "permission")
            permission = call.arguments.value("permission", "");
        // Every call gets an answer because the page awaits it: with 'permission' left unanswered,
        // the script would never reach the notification.
        reply.resolve(nullptr);
    };
    auto created = WebviewShell::create(std::move(options));
    ASSERT_TRUE(created) << created.error().text();
    shell = std::move(*created);
    start_watchdog(*shell);

    // The service's log is watched from the loop: once the notification is there the page
    // withdraws it, and once that is there the test ends.
    guint const poll = g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
            auto* state = static_cast<std::pair<WebviewShell*, std::string>*>(data);
            auto const calls = read_json_lines(state->second);
            // Sent again on every tick while the log holds just the one entry, so an event that
            // comes before the page listens is made up for 100 ms later.
            if (calls.size() == 1 && calls[0].value("call", "") == "Notify")
                state->first->emit("test:close", nullptr);
            if (calls.size() >= 2)
                state->first->request_exit(0);
            // Keeps the source alive even after the exit is requested, so its id is still valid
            // for g_source_remove once run has returned.
            return G_SOURCE_CONTINUE;
        },
        new std::pair<WebviewShell*, std::string>(shell.get(), log));

    int const exit_code = shell->run([&](RunEvent event) {
        if (event == RunEvent::Ready) {
            // A failed ASSERT leaves only this lambda, not the test; the loop then goes on until
            // the watchdog ends it.
            ASSERT_TRUE(shell->open_window({"main", "/index.html", "Test", 800, 600, 0, 0}));
        }
    });
    g_source_remove(poll);
    g_subprocess_force_exit(daemon);
    g_object_unref(daemon_output);
    g_object_unref(daemon);

    EXPECT_EQ(exit_code, 0) << "the notification did not reach the service and go again in time";
    EXPECT_EQ(permission, "granted");
    auto const calls = read_json_lines(log);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].value("call", ""), "Notify");
    EXPECT_EQ(calls[0].value("app_name", ""), "Tamsu test");
    EXPECT_EQ(calls[0].value("summary", ""), "Turn finished");
    // The service reads markup: the page's text is shown as written, not as markup.
    EXPECT_EQ(calls[0].value("body", ""), "a &lt; b &amp; &quot;c&quot; &lt;i&gt;done&lt;/i&gt;");
    // Compares the whole entry, so the withdrawal must carry the very id logged for the
    // notification and no other fields.
    EXPECT_EQ(calls[1], (Json{{"call", "CloseNotification"}, {"id", calls[0].at("id")}}));
}

// The page fills the window without a margin, so the window's centre lies on its content. It calls
// 'ready' after asking for drag events, and the test starts the first drag only on that call.
constexpr char dropping_page[] = R"HTML(<!doctype html><html><body style="margin:0">
<div style="width:100vw;height:100vh">drop here</div><script type="module">
const bridge = window.__TAMSU__;
bridge.listen('window:file-drag', (payload) => bridge.invoke('drag', payload));
await bridge.invoke('ready');
</script></body></html>)HTML";

// A window that offers files to drag, as a file manager's does; the pointer is driven through the
// X server's test extension, as a user's hand would drive it.
struct FileSource {
    GtkWidget* window = nullptr;
    std::vector<std::string> uris;
};

// Runs when the drop side asks for the data. GTK wants a null-terminated array and makes its own
// copy of the text, so pointers into the source's strings and a local array are enough.
void offer_uris(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data) {
    auto* source = static_cast<FileSource*>(data);
    std::vector<char*> uris;
    for (auto& uri : source->uris)
        uris.push_back(uri.data());
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(selection, uris.data());
}

// The root coordinates of a window's centre.
std::pair<int, int> centre_of(GtkWidget* widget) {
    // The widget must be realized, as it has no GDK window before that. A 200 by 200 window with
    // its origin at 0,0 gives 100,100.
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    return {x + gtk_widget_get_allocated_width(widget) / 2, y + gtk_widget_get_allocated_height(widget) / 2};
}

// A drag from the source: press there, move to `over` in steps, then release at `release_at`.
// Each step runs from the loop, so GTK sees every event as it would from a hand.
void drag_by_hand(GtkWidget* source, GtkWidget* over, GtkWidget* release_at) {
    using testing::move_pointer;
    using testing::press_primary_button;
    // The centres are taken once, at the call, and copied into the steps, which run after this
    // function has returned. The windows must therefore be in place by now and stay there.
    auto const [from_x, from_y] = centre_of(source);
    auto const [to_x, to_y] = centre_of(over);
    auto const [end_x, end_y] = centre_of(release_at);
    std::vector<std::function<void()>> steps;
    steps.push_back([=] { move_pointer(from_x, from_y); });
    steps.push_back([=] { press_primary_button(true); });
    for (int i = 1; i <= 10; ++i) {
        // Multiplying before dividing keeps the integer steps even: from 100,100 to 700,200 the
        // first move goes to 160,110 and the tenth lands on 700,200.
        steps.push_back(
            [=] { move_pointer(from_x + (to_x - from_x) * i / 10, from_y + (to_y - from_y) * i / 10); });
    }
    steps.push_back([=] { move_pointer(to_x + 5, to_y + 5); });
    // When `release_at` is `over`, this returns to the centre and the drop follows 2 pixels
    // further on. When it is the source, this one jump takes the pointer out of the target.
    steps.push_back([=] { move_pointer(end_x, end_y); });
    steps.push_back([=] { move_pointer(end_x + 2, end_y + 2); });
    steps.push_back([=] { press_primary_button(false); });
    // On the heap because the timer outlives this call; the timer's destroy function deletes it
    // after the last step.
    auto* remaining = new std::vector<std::function<void()>>(std::move(steps));
    // Reversed so that the next step is at the back, where pop_back takes it off. The 16 steps at
    // 80 ms each take about 1.3 seconds.
    std::reverse(remaining->begin(), remaining->end());
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 80,
        [](gpointer data) -> gboolean {
            auto* left = static_cast<std::vector<std::function<void()>>*>(data);
            left->back()();
            left->pop_back();
            return left->empty() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        remaining, [](gpointer data) { delete static_cast<std::vector<std::function<void()>>*>(data); });
}

// Picks the shell's window by its title, since the drag source is a top-level window too. That one
// has no title, hence the null check. Only the list is freed, as the windows in it are not owned
// here.
GtkWidget* main_window() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node != nullptr; node = node->next) {
        char const* title = gtk_window_get_title(GTK_WINDOW(node->data));
        if (title != nullptr && std::string_view(title) == "Drop target")
            found = GTK_WIDGET(node->data);
    }
    g_list_free(windows);
    return found;
}

TEST(FileDrop, files_dragged_onto_the_window_reach_the_page_with_their_paths) {
    std::string const folder = temporary_folder();
    std::string const dropped = folder + "/data set.csv";
    std::ofstream(dropped) << "a,b\n";
    FileSource source;
    // The second address names no local file, so the page must receive just the first one's path,
    // with %20 decoded.
    source.uris = {"file://" + folder + "/data%20set.csv", "https://example.com/page.html"};

    std::unique_ptr<WebviewShell> shell;
    std::vector<Json> drags;
    int drops = 0;
    ShellOptions options = options_with_page(dropping_page);
    options.on_call = [&](PageCall call, CallReply reply) {
        reply.resolve(nullptr);
        GtkWidget* target = main_window();
        if (call.command == "ready") {
            // First a drop onto the page, then a drag that comes in and goes back out.
            drag_by_hand(source.window, target, target);
        } else if (call.command == "drag") {
            drags.push_back(call.arguments);
            // The count goes up only on a drop, and only the first one starts the second drag,
            // which is released over the source and so ends in a leave.
            if (call.arguments.value("type", "") == "drop" && ++drops == 1)
                drag_by_hand(source.window, target, source.window);
            if (call.arguments.value("type", "") == "leave")
                shell->request_exit(0);
        }
    };
    auto created = WebviewShell::create(std::move(options));
    ASSERT_TRUE(created) << created.error().text();
    shell = std::move(*created);
    start_watchdog(*shell);

    source.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(source.window), 200, 200);
    // The source covers 0 to 200 across and the target is moved to 400, so they do not overlap and
    // a drag between them really enters and leaves the target.
    gtk_window_move(GTK_WINDOW(source.window), 0, 0);
    GtkTargetEntry const uri_list{const_cast<char*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(source.window, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
    g_signal_connect(source.window, "drag-data-get", G_CALLBACK(offer_uris), &source);
    gtk_widget_show_all(source.window);

    int const exit_code = shell->run([&](RunEvent event) {
        if (event == RunEvent::Ready) {
            ASSERT_TRUE(shell->open_window({"main", "/index.html", "Drop target", 600, 400, 0, 0}));
            gtk_window_move(GTK_WINDOW(main_window()), 400, 0);
        }
    });
    ASSERT_EQ(exit_code, 0) << "the drags did not reach the page in time";

    std::vector<std::string> types;
    for (auto const& drag : drags)
        types.push_back(drag.value("type", ""));
    auto const first_drop = std::ranges::find(types, "drop");
    ASSERT_NE(first_drop, types.end());
    // Counts only up to the first drop, so moves of the second drag cannot satisfy it.
    EXPECT_GT(std::count(types.begin(), first_drop, "over"), 0);
    EXPECT_EQ(types.front(), "enter");
    EXPECT_EQ(first_drop[1], "enter") << "the second drag starts anew";
    EXPECT_EQ(types.back(), "leave");
    EXPECT_EQ(std::count(types.begin(), types.end(), "drop"), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), "leave"), 1) << "a drop is no leave";

    Json const paths = Json::array({dropped});
    // `types` was filled from `drags` in order, so a position in one is valid in the other.
    Json const& drop = drags[static_cast<std::size_t>(first_drop - types.begin())];
    EXPECT_EQ(drop.at("paths"), paths);
    EXPECT_TRUE(drop.at("position").at("x").is_number());
    // The paths are already known on entering, before anything is dropped.
    EXPECT_EQ(drags.front().at("paths"), paths);
    EXPECT_FALSE(drags.back().contains("paths"));
    gtk_widget_destroy(source.window);
}

} // namespace
} // namespace tamsu::platform
