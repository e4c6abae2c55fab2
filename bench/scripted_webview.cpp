// A bare WebKitGTK view, alone in a window of the given size, that runs the scripts it is sent in
// the page it shows: the engine of the application's window, painting as the window does, for
// benchmarks written against a page.
// Usage: scripted_webview ADDRESS WIDTH HEIGHT SECONDS
// Once the page has loaded it prints `loaded`. Each line on standard input is then the body of an
// async function that returns a string, in base64; it runs in the page, and the string comes back
// as one line `ok STRING`, or the failure as `error MESSAGE`. A request that takes longer than
// SECONDS ends the program, as does the end of standard input.
#include "platform/linux/processor_painting.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <webkit2/webkit2.h>

namespace {

// Requests carry whole conversations; answers are figures.
constexpr std::size_t request_limit = 64 << 20;
constexpr std::size_t answer_limit = 1 << 20;

struct Driver {
    WebKitWebView* view = nullptr;
    GInputStream* input = nullptr;
    guint seconds = 0;
    std::array<char, 1 << 16> chunk{};
    std::string unfinished_line;
    std::deque<std::string> requests;
    bool loaded = false;
    bool running = false;
    guint overdue_source = 0;
    int status = 0;
};

void finish(Driver& driver, int status) {
    driver.status = status;
    gtk_main_quit();
}

void answer(char const* kind, std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::printf("%s %s\n", kind, text.c_str());
    std::fflush(stdout);
}

std::string function_body(std::string const& request) {
    gsize size = 0;
    guchar* decoded = g_base64_decode(request.c_str(), &size);
    std::string body(reinterpret_cast<char const*>(decoded), size);
    g_free(decoded);
    return body;
}

void run_next(Driver& driver);

gboolean request_overdue(gpointer data) {
    auto& driver = *static_cast<Driver*>(data);
    driver.overdue_source = 0;
    answer("error", "the page did not answer within " + std::to_string(driver.seconds) + " s");
    finish(driver, 1);
    return G_SOURCE_REMOVE;
}

void request_done(GObject* view, GAsyncResult* result, gpointer data) {
    auto& driver = *static_cast<Driver*>(data);
    if (driver.overdue_source != 0)
        g_source_remove(driver.overdue_source);
    driver.overdue_source = 0;
    driver.running = false;
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value == nullptr) {
        answer("error", error->message);
        g_error_free(error);
    } else if (!jsc_value_is_string(value)) {
        answer("error", "the function did not return a string");
    } else {
        char* text = jsc_value_to_string(value);
        if (std::string_view(text).size() > answer_limit)
            answer("error", "the answer is longer than " + std::to_string(answer_limit) + " bytes");
        else
            answer("ok", text);
        g_free(text);
    }
    g_clear_object(&value);
    run_next(driver);
}

void run_next(Driver& driver) {
    while (driver.loaded && !driver.running && !driver.requests.empty()) {
        std::string const request = std::move(driver.requests.front());
        driver.requests.pop_front();
        std::string const body = function_body(request);
        driver.running = true;
        driver.overdue_source = g_timeout_add_seconds(driver.seconds, &request_overdue, &driver);
        webkit_web_view_call_async_javascript_function(driver.view, body.c_str(),
                                                       static_cast<gssize>(body.size()), nullptr, nullptr,
                                                       nullptr, nullptr, &request_done, &driver);
    }
}

void read_more(Driver& driver);

void input_read(GObject* stream, GAsyncResult* result, gpointer data) {
    auto& driver = *static_cast<Driver*>(data);
    GError* error = nullptr;
    gssize const size = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
    if (size < 0) {
        std::fprintf(stderr, "scripted_webview: cannot read the requests: %s\n", error->message);
        g_error_free(error);
        finish(driver, 1);
        return;
    }
    // The end of the input is the end of the run, whatever is still asked.
    if (size == 0) {
        finish(driver, 0);
        return;
    }
    std::string_view rest(driver.chunk.data(), static_cast<std::size_t>(size));
    for (auto newline = rest.find('\n'); newline != std::string_view::npos; newline = rest.find('\n')) {
        driver.unfinished_line.append(rest.substr(0, newline));
        driver.requests.push_back(std::move(driver.unfinished_line));
        driver.unfinished_line.clear();
        rest.remove_prefix(newline + 1);
    }
    driver.unfinished_line.append(rest);
    if (driver.unfinished_line.size() > request_limit) {
        answer("error", "a request is longer than " + std::to_string(request_limit) + " bytes");
        finish(driver, 1);
        return;
    }
    run_next(driver);
    read_more(driver);
}

void read_more(Driver& driver) {
    g_input_stream_read_async(driver.input, driver.chunk.data(), driver.chunk.size(), G_PRIORITY_DEFAULT,
                              nullptr, &input_read, &driver);
}

void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& driver = *static_cast<Driver*>(data);
    if (event != WEBKIT_LOAD_FINISHED || driver.loaded)
        return;
    driver.loaded = true;
    std::printf("loaded\n");
    std::fflush(stdout);
    run_next(driver);
}

gboolean load_failed(WebKitWebView*, WebKitLoadEvent, char* address, GError* error, gpointer data) {
    answer("error", std::string("cannot load ") + address + ": " + error->message);
    finish(*static_cast<Driver*>(data), 1);
    return TRUE;
}

void web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    answer("error", "the web process ended");
    finish(*static_cast<Driver*>(data), 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::atoi(argv[4]) <= 0) {
        std::fprintf(stderr, "usage: scripted_webview ADDRESS WIDTH HEIGHT SECONDS\n");
        return 2;
    }
    tamsu::platform::paint_on_processor_without_gpu("/dev/dri");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "scripted_webview: cannot open the display\n");
        return 1;
    }
    Driver driver;
    driver.seconds = static_cast<guint>(std::atoi(argv[4]));
    driver.input = g_unix_input_stream_new(STDIN_FILENO, FALSE);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
    // Ephemeral: runs side by side share no profile on disk.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    driver.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    g_object_unref(context);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(driver.view));
    g_signal_connect(driver.view, "load-changed", G_CALLBACK(load_changed), &driver);
    g_signal_connect(driver.view, "load-failed", G_CALLBACK(load_failed), &driver);
    g_signal_connect(driver.view, "web-process-terminated", G_CALLBACK(web_process_terminated), &driver);
    webkit_web_view_load_uri(driver.view, argv[1]);
    gtk_widget_show_all(window);
    read_more(driver);
    gtk_main();

    gtk_widget_destroy(window);
    g_object_unref(driver.input);
    return driver.status;
}
