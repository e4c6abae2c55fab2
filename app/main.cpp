/*
 * Ignores SIGPIPE before any mode starts, so writes to closed pipes return errors.
 */
#include "app/entry.h"
#include "tamsu/platform/process.h"

int main(int argc, char** argv) {
    tamsu::platform::ignore_sigpipe_process_wide();
    return tamsu::dispatch_mode(argc, argv);
}
