#include "app/commands/dispatcher.h"

#include "app/application.h"

namespace tamsu {

namespace {

// Decodes and runs one command; a body that throws answers like a task that panicked.
Result<Json> run_command(Application& app, CommandSpec const& spec, Payload const& payload,
                         std::uint64_t task_id) {
    CommandArgs const args = TRY(decode_args(spec, payload, app.states()));
    try {
        return spec.body(app, args);
    } catch (...) {
        return TaskRuntime::panic_error(task_id, std::current_exception());
    }
}

} // namespace

Dispatcher::Dispatcher(std::span<CommandSpec const> table) {
    for (CommandSpec const& spec : table)
        m_index.emplace(spec.name, &spec);
}

Handled Dispatcher::invoke(Application& app, std::string_view command, Payload payload, Answer answer) const {
    auto const found = m_index.find(command);
    if (found == m_index.end())
        return Handled::No;
    CommandSpec const& spec = *found->second;
    if (spec.execution == Execution::InPlace) {
        answer(run_command(app, spec, payload, 0));
        return Handled::Yes;
    }
    app.tasks().spawn([&app, &spec, payload = std::move(payload),
                       answer = std::move(answer)](std::uint64_t id, TaskStart start) {
        if (start == TaskStart::Refused) {
            answer(Error(std::string(spec.name) + " refused: the application is exiting"));
            return;
        }
        auto result = run_command(app, spec, payload, id);
        // The answer may bring the next call at once; this worker takes it, warm, instead of
        // one woken for it.
        app.tasks().finishing();
        answer(std::move(result));
    });
    return Handled::Yes;
}

Handled invoke_handler(Application& app, std::string_view command, Payload payload, Answer answer) {
    static Dispatcher const dispatcher(command_table());
    return dispatcher.invoke(app, command, std::move(payload), std::move(answer));
}

} // namespace tamsu
