// History guard: refuses shell commands that rewrite or delete git history, and any command that
// touches the app's snapshot refs. The app restores workspaces from those refs and from the
// project's history, so losing either loses the user's way back.
// Shell commands also run without the agent server's password: with it, code the agent runs could
// call the server and answer its own approval prompts.
import type { Plugin } from "@opencode-ai/plugin"

const refusals: Array<[RegExp, string]> = [
  [/refs\/veyra\/snapshots/, "it touches the app's workspace snapshots"],
  [/\bgit\b[^|;&]*\bpush\b[^|;&]*(\s--force\b|\s--force-with-lease\b|\s-[a-zA-Z]*f\b|\s--delete\b|\s\+\S|\s:\S)/,
    "a forced or deleting push rewrites shared history"],
  [/\bgit\b[^|;&]*\breset\b[^|;&]*\s--hard\b/, "a hard reset drops commits and uncommitted work"],
  [/\bgit\b[^|;&]*\b(rebase|filter-branch|filter-repo|replace)\b/, "it rewrites commits"],
  [/\bgit\b[^|;&]*\bcommit\b[^|;&]*\s--amend\b/, "amending rewrites the last commit"],
  [/\bgit\b[^|;&]*\bbranch\b[^|;&]*\s(-D|--delete\s+--force|-d\s+--force)\b/, "it force-deletes a branch"],
  [/\bgit\b[^|;&]*\bupdate-ref\b[^|;&]*\s-d\b/, "it deletes a ref"],
  [/\bgit\b[^|;&]*\breflog\b[^|;&]*\b(expire|delete)\b/, "it deletes the reflog, the last way back"],
  [/\bgit\b[^|;&]*\bgc\b[^|;&]*--prune=now\b/, "it prunes unreachable commits at once"],
  [/\brm\b[^|;&]*\s(\S*\/)?\.git(\/|\s|$)/, "it deletes the repository"],
]

export const HistoryGuard: Plugin = async () => ({
  // Merged over the server's own environment; an undefined value leaves the variable out.
  "shell.env": async (_input, output) => {
    output.env.OPENCODE_SERVER_PASSWORD = undefined as unknown as string
  },
  "tool.execute.before": async (input, output) => {
    if (input.tool !== "bash") return
    const command = typeof output.args?.command === "string" ? output.args.command : ""
    for (const [pattern, reason] of refusals) {
      if (pattern.test(command))
        throw new Error(
          `Refused: ${reason}. Git history and the app's snapshots are the user's record of the work; ` +
            "ask the user to run such a command themselves if they really want it.",
        )
    }
  },
})
