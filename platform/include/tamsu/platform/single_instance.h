#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace tamsu::platform {

// Held by the first copy of the application: an flock'ed lock file and a Unix socket in the
// abstract namespace on which later copies of the same user hand their start over. Both go when
// it is released or destroyed.
class SingleInstanceHold {
  public:
    virtual ~SingleInstanceHold() = default;
    // Closes the socket and frees the lock, so that a new copy can become the first.
    virtual void release() = 0;
    // Why later copies cannot hand their start over to this one (its socket could not be made,
    // while it still holds the lock); empty while they can.
    virtual std::string const& hand_over_failure() const = 0;
};

struct HandedOver {};

// A later copy that found the lock held and could not hand its start over: why. It must not go
// on beside the copy that holds the lock.
struct NotHandedOver {
    std::string reason;
};

// What a start of the application is: the first copy (holding the lock), a later copy that
// handed its message to the first and should end, or a later copy that could not.
using SingleInstanceStart = std::variant<std::unique_ptr<SingleInstanceHold>, HandedOver, NotHandedOver>;

// `folder` must be private to the user (0700) and holds the lock; `name` names the lock and the
// socket. The first copy calls `on_message` on a thread of its own for each hand-over, with the
// message text; a later copy sends `message` and waits for the first to have handled it. An
// error means this copy cannot take part (the lock cannot be opened or taken): it may still go
// on alone.
Result<SingleInstanceStart> start_single_instance(std::filesystem::path const& folder,
                                                  std::string const& name, std::string const& message,
                                                  std::function<void(std::string)> on_message);

// The abstract socket name on which the first copy holding `folder`'s lock listens.
std::string hand_over_socket_name(std::filesystem::path const& folder, std::string const& name);

// Where the lock lives: $XDG_RUNTIME_DIR when set, else `fallback` (created 0700).
Result<std::filesystem::path> single_instance_folder(std::filesystem::path const& fallback);

} // namespace tamsu::platform
