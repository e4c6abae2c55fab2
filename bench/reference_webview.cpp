// The reference window of the first-paint benchmark: a bare WebKitGTK view, alone in a window of
// the given size, showing the page at the given address. It runs until it is killed. With
// `as-application` it paints as the application's window chooses to on this machine; otherwise
// as the engine does by default.
// Usage: reference_webview ADDRESS WIDTH HEIGHT [as-application]
#include "platform/linux/processor_painting.h"

#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <string_view>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
    bool const as_application = argc == 5 && std::string_view(argv[4]) == "as-application";
    if (argc != 4 && !as_application) {
        std::fprintf(stderr, "usage: reference_webview ADDRESS WIDTH HEIGHT [as-application]\n");
        return 2;
    }
    if (as_application)
        tamsu::platform::paint_on_processor_without_gpu("/dev/dri");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "reference_webview: cannot open the display\n");
        return 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
