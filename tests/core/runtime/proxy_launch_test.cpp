#include "core/runtime/agent_runtime.h"
#include "core/runtime/runtime_lifecycle.h"
#include "tests/fakes/local_http_server.h"
#include "tests/platform/no_desktop_proxy.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using testing::EnvOverride;
using testing::LocalHttpServer;
using testing::NoDesktopProxy;
using testing::TempDir;

TEST(ProxyLaunch, a_slow_desktop_proxy_script_never_holds_the_runtime_lock) {
    NoDesktopProxy const no_proxy;
    // Lives as long as the process, so the abandoned lookup stays blocked on it instead of reading
    // the environment while the test puts it back.
    static LocalHttpServer* const script =
        new LocalHttpServer({200, "function FindProxyForURL(url, host) { return \"DIRECT\"; }", 1h});
    EnvOverride const script_url("_PX_DEBUG_PACURL", script->base_url() + "/proxy.pac");
    TempDir dir;
    EnvState const env = new_app_env(dir / "app", dir / "resources", dir / "Documents", "0");

    // No agent server lies beside this test program, so the launch fails once it gets that far.
    auto launch = std::async(std::launch::async, [&env] { return start_agent_runtime(env); });
    auto const asked_by = std::chrono::steady_clock::now() + 60s;
    while (script->requests().empty() && std::chrono::steady_clock::now() < asked_by)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(script->requests().size(), 1u) << "the launch never asked for the desktop's proxy";

    // The start time is read under the runtime lock, as the front end does while it waits.
    auto const started = std::chrono::steady_clock::now();
    (void)runtime_started_at_ms(*env);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);

    auto const launched = launch.get();
    EXPECT_FALSE(launched);
}

} // namespace
} // namespace tamsu
