// The GTK file choosers behind the dialog commands: needs a display (CTest runs it under
// xvfb-run).
#include "tamsu/platform/dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <thread>

namespace tamsu::platform {
namespace {

struct DialogDriver {
    std::string proposed_name;
    std::string folder;
    int attempts = 0;
};

// Finds the open chooser, notes the name it proposes and accepts it in `folder`.
gboolean accept_open_chooser(gpointer data) {
    auto* driver = static_cast<DialogDriver*>(data);
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* chooser = nullptr;
    for (GList* node = windows; node != nullptr; node = node->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data)))
            chooser = GTK_WIDGET(node->data);
    }
    g_list_free(windows);
    if (chooser == nullptr)
        return G_SOURCE_CONTINUE;
    if (driver->attempts++ == 0) {
        gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
        driver->proposed_name = name;
        g_free(name);
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), driver->folder.c_str());
    }
    // The chooser holds back an answer while it still loads its folder, so it is asked again at
    // every tick until it closes.
    if (driver->attempts >= 10)
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    return G_SOURCE_CONTINUE;
}

TEST(GtkFilePicker, the_save_dialog_proposes_the_name_and_answers_the_accepted_path) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    char folder_template[] = "/tmp/tamsu-picker-XXXXXX";
    ASSERT_NE(::mkdtemp(folder_template), nullptr);
    DialogDriver driver{"", folder_template, 0};
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    guint const driver_source = g_timeout_add(50, accept_open_chooser, &driver);

    std::optional<std::string> chosen;
    std::thread asker([&] {
        chosen = gtk_file_picker()->save_file("notes.md");
        g_main_loop_quit(loop);
    });
    g_main_loop_run(loop);
    asker.join();
    g_source_remove(driver_source);
    g_main_loop_unref(loop);

    EXPECT_EQ(driver.proposed_name, "notes.md");
    EXPECT_EQ(chosen, std::string(folder_template) + "/notes.md");
    ::rmdir(folder_template);
}

} // namespace
} // namespace tamsu::platform
