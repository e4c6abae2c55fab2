#pragma once

#include "app/commands/command_args.h"
#include "app/commands/command_spec.h"

#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace tamsu {

class Application;

// Receives a command's answer exactly once, on whichever thread finished it.
using Answer = std::function<void(Result<Json>)>;

enum class Handled { Yes, No };

// Finds a command by its exact name, decodes its arguments and runs it: in place on this
// thread, or as a task of the application's runtime. Answers every call it handles; for a name
// it does not know it answers nothing and says so, and the caller rejects the call.
class Dispatcher {
  public:
    explicit Dispatcher(std::span<CommandSpec const> table);

    Handled invoke(Application& app, std::string_view command, Payload payload, Answer answer) const;

  private:
    std::unordered_map<std::string_view, CommandSpec const*> m_index;
};

// The dispatcher of the application's own command table.
Handled invoke_handler(Application& app, std::string_view command, Payload payload, Answer answer);

} // namespace tamsu
