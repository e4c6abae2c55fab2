// Starts the real preview server over a fresh workspace for a browser test: prints one JSON line
// with the workspace folder and the address of its file index.txt, then serves until its
// standard input closes.
#include "core/support/json.h"
#include "core/workspace/locations.h"
#include "tests/support/command_harness.h"

#include <cstdio>
#include <iostream>
#include <string>

int main() {
    using namespace tamsu;
    testing::CommandHarness harness;
    auto const workspace = MUST(active_workspace_dir(*env_state(harness.app())));
    testing::write_text(workspace / "index.txt", "index");
    auto const url = harness.call("preview_url", {{"path", "index.txt"}});
    if (!url || !url->is_string()) {
        std::fprintf(stderr, "preview_url failed: %s\n", url ? "not a text" : url.error().text().c_str());
        return 1;
    }
    std::cout << to_compact_json({{"workspace", workspace.string()}, {"url", *url}}) << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}
