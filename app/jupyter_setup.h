#pragma once

#include "app/application.h"
#include "core/environment/app_env.h"
#include "core/jupyter/uv_runner.h"
#include "core/support/result.h"

#include <array>
#include <string>
#include <string_view>

namespace tamsu {

// What the managed JupyterLab environment holds, installed in this order by one uv run.
inline constexpr std::array<std::string_view, 10> jupyter_packages{"jupyterlab==4.4.1",
                                                                   "jupyter-collaboration==4.0.2",
                                                                   "jupyter-mcp-server",
                                                                   "ipykernel",
                                                                   "numpy",
                                                                   "pandas",
                                                                   "matplotlib",
                                                                   "scipy",
                                                                   "statsmodels",
                                                                   "pyDOE3"};

// Builds or repairs the managed environment: makes it when it has no interpreter, installs the
// packages again, and gives the server a port and token when server.json is not readable (an
// existing one stays). `uv` gives the program, task, environment and stall limit of its runs.
Result<void> setup_jupyter_env(AppEnv const& env, UvRun const& uv, ProgressSink const& progress);

// The uv runs of a set-up named `task`: uv beside the application or on the PATH, with the proxy
// and mirror settings as they are now, each output line sent to the page as "setup-progress".
Result<UvRun> uv_run_for(Application const& app, std::string task);
ProgressSink setup_progress_events(Application const& app);

// `setup_jupyter_env` with the task "jupyter".
Result<void> setup_managed_jupyter(Application const& app);

} // namespace tamsu
