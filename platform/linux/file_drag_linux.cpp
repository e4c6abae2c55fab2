/*
 * Follows a file drag over a web view through four GTK signals and tells the page about it as
 * enter, over, leave and drop events. Motion and drop ask the source for the URI list, and
 * data_received, which gets the answer, sends enter or drop depending on m_dropping. The tracker's
 * flags carry the state from one signal to the next and are cleared after a drop or a leave.
 */
#include "dropped_paths.h"
#include "file_drag.h"
#include "main_loop_tasks.h"
#include "tamsu/platform/webview_shell.h"
#include "view_origin.h"

namespace tamsu::platform {

namespace {

// GTK knows the source widget only for drags begun in this program, so a drag from another program
// gives null and goes on to the target check.
bool is_file_drag(GdkDragContext* context) {
    GtkWidget* source = gtk_drag_get_source_widget(context);
    if (source != nullptr && WEBKIT_IS_WEB_VIEW(source))
        return false;
    GdkAtom const uri_list = gdk_atom_intern_static_string("text/uri-list");
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list)
            return true;
    }
    return false;
}

void emit_file_drag(WebKitWebView* view, Json const& payload) {
    std::string const script = event_script(std::string(file_drag_event), payload);
    // The event can hold local paths, so it goes out only while shows_own_origin holds for the
    // view.
    if (shows_own_origin(view))
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, bridge_world, nullptr, nullptr, nullptr,
                                            nullptr);
}

Json position(int x, int y) {
    return Json{{"x", x}, {"y", y}};
}

} // namespace

std::shared_ptr<FileDragTracker> FileDragTracker::attach(WebKitWebView* view) {
    // The signals get a bare pointer that keeps nothing alive, so the returned one must be held as
    // long as they can fire.
    std::shared_ptr<FileDragTracker> tracker(new FileDragTracker(view));
    // Before WebKit's own handlers, which would hand the page the files' contents but never their
    // paths.
    g_signal_connect(view, "drag-motion", G_CALLBACK(&FileDragTracker::motion), tracker.get());
    g_signal_connect(view, "drag-leave", G_CALLBACK(&FileDragTracker::leave), tracker.get());
    g_signal_connect(view, "drag-drop", G_CALLBACK(&FileDragTracker::drop), tracker.get());
    g_signal_connect(view, "drag-data-received", G_CALLBACK(&FileDragTracker::data_received), tracker.get());
    return tracker;
}

gboolean FileDragTracker::motion(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                                 gpointer data) {
    if (!is_file_drag(context))
        return FALSE;
    auto* self = static_cast<FileDragTracker*>(data);
    // Coming back before the deferred leave has run cancels it, and the drag goes on without a
    // second enter.
    self->m_leave_pending = false;
    if (!self->m_inside) {
        // The paths come with the data, which the enter event waits for.
        self->m_inside = true;
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    } else {
        emit_file_drag(self->m_view, {{"type", "over"}, {"position", position(x, y)}});
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void FileDragTracker::leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    if (!is_file_drag(context))
        return;
    // Keeps WebKit's own handler from acting on this leave.
    g_signal_stop_emission_by_name(widget, "drag-leave");
    auto* self = static_cast<FileDragTracker*>(data);
    if (!self->m_inside)
        return;
    self->m_leave_pending = true;
    // Deferred so that a drop arriving right after this leave can clear m_leave_pending first; the
    // weak pointer covers a tracker that is gone by then.
    invoke_later_on_main([weak = self->weak_from_this()] {
        auto tracker = weak.lock();
        if (!tracker || !tracker->m_leave_pending)
            return;
        tracker->m_inside = tracker->m_dropping = tracker->m_leave_pending = false;
        emit_file_drag(tracker->m_view, {{"type", "leave"}});
    });
}

gboolean FileDragTracker::drop(GtkWidget* widget, GdkDragContext* context, int, int, guint time,
                               gpointer data) {
    if (!is_file_drag(context))
        return FALSE;
    auto* self = static_cast<FileDragTracker*>(data);
    self->m_inside = true;
    // Marks the data asked for below as the drop's, so that data_received does not take it for an
    // enter.
    self->m_dropping = true;
    self->m_leave_pending = false;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
}

void FileDragTracker::data_received(GtkWidget* widget, GdkDragContext* context, int x, int y,
                                    GtkSelectionData* selection, guint, guint time, gpointer data) {
    if (!is_file_drag(context))
        return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    auto* self = static_cast<FileDragTracker*>(data);
    std::vector<std::string> uris;
    if (gchar** listed = gtk_selection_data_get_uris(selection)) {
        for (gchar** uri = listed; *uri != nullptr; ++uri)
            uris.emplace_back(*uri);
        g_strfreev(listed);
    }
    Json const paths = dropped_paths(uris);
    // Data that comes once the leave was told finds both flags false and sends nothing.
    if (self->m_dropping) {
        self->m_inside = self->m_dropping = self->m_leave_pending = false;
        emit_file_drag(self->m_view, {{"type", "drop"}, {"paths", paths}, {"position", position(x, y)}});
        // Reports success without asking the source to delete its files, since this is a copy.
        gtk_drag_finish(context, TRUE, FALSE, time);
    } else if (self->m_inside) {
        emit_file_drag(self->m_view, {{"type", "enter"}, {"paths", paths}, {"position", position(x, y)}});
    }
}

} // namespace tamsu::platform
