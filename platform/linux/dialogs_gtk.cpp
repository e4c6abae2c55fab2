/*
 * Runs GTK's file choosers on the default main loop for callers that may be on another thread, and
 * shows a blocking error message. Each picker method goes through show, which passes run_dialog a
 * pointer to a request on its own stack and then waits on a future. That pointer stays good only
 * because show does not return before the answer is set.
 */
#include "tamsu/platform/dialogs.h"

#include <functional>
#include <future>
#include <gtk/gtk.h>

namespace tamsu::platform {

namespace {

using Items = std::optional<std::vector<std::string>>;

struct DialogRequest {
    GtkFileChooserAction action;
    bool multiple = false;
    std::optional<std::string> proposed_name;
    std::promise<Items> answer;
};

// Takes ownership of a GLib string. It must not be null, as std::string cannot be built from that.
std::string take_text(gchar* text) {
    std::string copy = text;
    g_free(text);
    return copy;
}

// A local file gives its path; any other gives its address, which the caller refuses.
std::string chosen_item(GFile* file) {
    if (gchar* path = g_file_get_path(file))
        return take_text(path);
    return take_text(g_file_get_uri(file));
}

gboolean run_dialog(gpointer data) {
    auto* request = static_cast<DialogRequest*>(data);
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, nullptr, request->action, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, request->multiple);
    if (request->proposed_name)
        gtk_file_chooser_set_current_name(chooser, request->proposed_name->c_str());
    // Stays without a value on cancel; an accepted dialog gives a list, which may be empty.
    Items items;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        items.emplace();
        GSList* files = gtk_file_chooser_get_files(chooser);
        for (GSList* node = files; node != nullptr; node = node->next)
            items->push_back(chosen_item(G_FILE(node->data)));
        // The list and the references to its files belong to us, so both are released here.
        g_slist_free_full(files, g_object_unref);
    }
    g_object_unref(dialog);
    // Wakes show, whose stack holds the request, so nothing may use the request after this line.
    request->answer.set_value(std::move(items));
    return G_SOURCE_REMOVE;
}

Items show(GtkFileChooserAction action, bool multiple, std::optional<std::string> proposed_name) {
    DialogRequest request{action, multiple, std::move(proposed_name), {}};
    auto answer = request.answer.get_future();
    // When the calling thread owns the main context, the dialog runs inside this call, so the get
    // below finds the answer ready instead of blocking the loop that must produce it.
    g_main_context_invoke(nullptr, run_dialog, &request);
    return answer.get();
}

std::optional<std::string> first_item(Items items) {
    if (!items || items->empty())
        return std::nullopt;
    return std::move(items->front());
}

class GtkFilePicker final : public FilePicker {
  public:
    std::optional<std::string> pick_folder() override {
        return first_item(show(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false, std::nullopt));
    }
    std::optional<std::vector<std::string>> pick_files() override {
        auto items = show(GTK_FILE_CHOOSER_ACTION_OPEN, true, std::nullopt);
        // An accepted dialog without files counts as cancelled, as first_item does for the single
        // picks.
        if (items && items->empty())
            return std::nullopt;
        return items;
    }
    std::optional<std::string> save_file(std::string const& proposed_name) override {
        return first_item(show(GTK_FILE_CHOOSER_ACTION_SAVE, false, proposed_name));
    }
};

} // namespace

std::shared_ptr<FilePicker> gtk_file_picker() {
    return std::make_shared<GtkFilePicker>();
}

bool show_start_message(std::string const& title, std::string const& text) {
    // Fails instead of ending the program when there is no display; the caller learns that nothing
    // was shown.
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", title.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return true;
}

} // namespace tamsu::platform
