/*
 * Moves a task to the heap and gives it to GLib, which runs it once on the default main context
 * and then deletes it through delete_task.
 */
#include "main_loop_tasks.h"

#include <glib.h>

namespace tamsu::platform {

namespace {

gboolean run_task(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

void invoke_on_main(std::function<void()> task) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task,
                               new std::function<void()>(std::move(task)), delete_task);
}

void invoke_later_on_main(std::function<void()> task) {
    // The default priority keeps the task from waiting behind redraws, as idle priority would.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), delete_task);
}

} // namespace tamsu::platform
