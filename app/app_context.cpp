/*
 * Builds the application context from the embedded configuration and the caller's front-end
 * assets. The large-stack variant runs the same function on a thread of its own, and the two sides
 * share a Job on the caller's stack. The context keeps a pointer to the assets, so they must
 * outlive it.
 */
#include "app/app_context.h"

#include <pthread.h>

namespace tamsu {

Result<AppContext> generated_context(FrontendAssets const& assets) {
    auto config = parse_app_config(embedded_app_config_json());
    if (!config)
        return config.error().with_prefix("failed to create the generated application context: ");
    return AppContext{std::move(*config), &assets};
}

Result<AppContext> create_context_on_large_stack(FrontendAssets const& assets) {
    constexpr std::size_t stack_size = 8 * 1024 * 1024;
    struct Job {
        FrontendAssets const* assets;
        std::optional<Result<AppContext>> result;
    } job{&assets, std::nullopt};

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread;
    // The lambda captures nothing, as pthread_create takes a plain function pointer; its inputs
    // and its result travel through `job`.
    int const created = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            auto* running = static_cast<Job*>(data);
            pthread_setname_np(pthread_self(), "app-context");
            running->result.emplace(generated_context(*running->assets));
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (created != 0)
        return Error("unable to create thread with 8MiB stack");
    // The join must come before the result is read and before `job` leaves scope, since the thread
    // writes into it.
    pthread_join(thread, nullptr);
    return std::move(*job.result);
}

} // namespace tamsu
