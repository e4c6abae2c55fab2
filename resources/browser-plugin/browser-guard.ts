// Browser guard: every call of the browser MCP server's tools carries this conversation's browser
// lease in its `session` argument. The browser proxy gives each lease its own browser and refuses
// calls without one, so one conversation can never drive another one's browser.
import type { Plugin } from "@opencode-ai/plugin"

// The agent server names an MCP server's tools after its entry: "<entry>_<tool>".
const browserToolPrefix = "veyra-browser_"
const leasePrefix = "vyd-"
const leaseMaxBytes = 128

export const BrowserGuard: Plugin = async () => ({
  "tool.execute.before": async (input, output) => {
    if (!input.tool.startsWith(browserToolPrefix)) return
    // Only ASCII letters, digits, "-" and "_" survive, so bytes and characters are the same count.
    const lease = (leasePrefix + input.sessionID.replace(/[^A-Za-z0-9_-]/g, "")).slice(0, leaseMaxBytes)
    if (typeof output.args === "object" && output.args !== null) output.args.session = lease
    else output.args = { session: lease }
  },
})
