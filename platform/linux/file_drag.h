#pragma once

#include <memory>
#include <webkit2/webkit2.h>

namespace tamsu::platform {

// Files dragged onto a view from another program, told to its page as `window:file-drag` events
// with their paths. Drags that a page started, and drags of anything but a URI list, stay
// WebKit's. The view's owner keeps the tracker for as long as the view lives.
class FileDragTracker : public std::enable_shared_from_this<FileDragTracker> {
  public:
    static std::shared_ptr<FileDragTracker> attach(WebKitWebView* view);

  private:
    explicit FileDragTracker(WebKitWebView* view) : m_view(view) {}

    static gboolean motion(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                           gpointer data);
    static void leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data);
    static gboolean drop(GtkWidget* widget, GdkDragContext* context, int, int, guint time, gpointer data);
    static void data_received(GtkWidget* widget, GdkDragContext* context, int x, int y,
                              GtkSelectionData* selection, guint, guint time, gpointer data);

    WebKitWebView* m_view;
    bool m_inside = false;
    bool m_dropping = false;
    // GTK announces the leave before the drop; the leave is told only when no drop followed.
    bool m_leave_pending = false;
};

} // namespace tamsu::platform
