#pragma once

#include "app/app_config.h"
#include "core/support/result.h"

namespace tamsu {

class FrontendAssets;

// What the shell needs to build the application: the compiled-in configuration and front end.
struct AppContext {
    AppConfig config;
    FrontendAssets const* assets = nullptr;
};

Result<AppContext> generated_context(FrontendAssets const& assets);

// Builds the context on a thread with an 8 MiB stack and waits for it.
Result<AppContext> create_context_on_large_stack(FrontendAssets const& assets);

} // namespace tamsu
