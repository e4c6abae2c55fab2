/*
 * Keeps the machine awake by running a systemd-inhibit child and ends the hold by killing it. The
 * child in the slot is the only record of the hold, so hold_awake and awake_active first drop one
 * that has already ended. Each entry point that takes the state locks the slot for its whole run;
 * release_awake_child takes no lock and relies on its caller to hold it.
 */
#include "app/compute/awake_hold.h"

#include "tamsu/platform/program_lookup.h"

#include <chrono>
#include <string>

namespace tamsu {

namespace {

// An inhibitor that cannot reach the login manager ends at once; one that still runs after this
// holds its lock.
constexpr std::chrono::milliseconds settle_time{300};

Result<platform::ChildProcess> start_inhibitor() {
    auto const program = platform::find_on_path("systemd-inhibit");
    if (!program)
        return Error("keeping the machine awake needs systemd-inhibit");
    platform::ProcessOptions options;
    options.program = *program;
    options.arguments = {
        "--what=idle:sleep", "--who=Tamsu", "--why=Keeping the machine awake for running work",
        "--mode=block",      "sleep",       "infinity"};
    platform::ChildProcess child = TRY(platform::spawn_process(options));
    // A result here means the child ended within 300 ms and holds no lock: exit code 1 gives
    // "exited with status 1", a kill by signal 9 "was ended by signal 9". No result means it still
    // runs, so a successful start takes the full wait.
    if (auto const ended = child.wait_for(settle_time)) {
        std::string const how = ended->code
                                    ? "exited with status " + std::to_string(*ended->code)
                                    : "was ended by signal " + std::to_string(ended->signal.value_or(0));
        return Error("could not keep the machine awake: systemd-inhibit " + how);
    }
    return child;
}

} // namespace

void release_awake_child(std::optional<platform::ChildProcess>& slot) {
    if (!slot)
        return;
    // The whole group is signalled because systemd-inhibit runs sleep as a child of its own. The
    // wait then collects the ended process, so no zombie is left, and only after that is the slot
    // emptied.
    slot->kill_group();
    (void)slot->wait();
    slot.reset();
}

Result<bool> hold_awake(AwakeState& state, bool on) {
    auto held = state.slot.lock();
    if (!held)
        return Error("awake state poisoned");
    std::optional<platform::ChildProcess>& slot = **held;
    // An inhibitor that ended by itself holds nothing any more.
    if (slot && slot->try_wait())
        slot.reset();
    if (!on) {
        release_awake_child(slot);
        return false;
    }
    // A hold that is already running is kept, so turning it on twice starts one child. If the
    // start fails, the slot stays empty.
    if (!slot)
        slot = TRY(start_inhibitor());
    return true;
}

bool awake_active(AwakeState& state) {
    auto held = state.slot.lock();
    if (!held)
        return false;
    std::optional<platform::ChildProcess>& slot = **held;
    if (slot && slot->try_wait())
        slot.reset();
    return slot.has_value();
}

void stop_awake_hold(AwakeState& state) {
    if (auto held = state.slot.lock())
        release_awake_child(**held);
}

} // namespace tamsu
