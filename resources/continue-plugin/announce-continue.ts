// Announce continue: after a long conversation is compacted, the agent server continues it on its
// own from the summary. This plugin tells the summary to say where the work stands, so the
// continuation resumes the task instead of starting over or asking the user what was going on.
import type { Plugin } from "@opencode-ai/plugin"

const handOver =
  "The conversation continues on its own right after this summary. End the summary with a short " +
  '"Continue with:" section: the task in progress, the next concrete step, and the workspace files ' +
  "and results it depends on (by relative path). Keep every number, identifier and reference exactly as found."

export const AnnounceContinue: Plugin = async () => ({
  "experimental.session.compacting": async (_input, output) => {
    output.context.push(handOver)
  },
})
