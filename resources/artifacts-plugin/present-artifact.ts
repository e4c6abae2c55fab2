// Present artifact: the agent's way to show a workspace file to the user. The app draws the file
// from the call's own arguments once the call has succeeded, so this tool's work is to refuse what
// the app must not show (a path outside the workspace, through a link or not; a missing file) and
// to tell the agent plainly what the user now sees.
import { tool, type Plugin } from "@opencode-ai/plugin"
import { realpathSync, statSync } from "node:fs"
import { isAbsolute, relative, resolve, sep } from "node:path"

function insideWorkspace(workspace: string, path: string): boolean {
  const rest = relative(workspace, path)
  return rest !== "" && rest !== ".." && !rest.startsWith(".." + sep) && !isAbsolute(rest)
}

export const PresentArtifact: Plugin = async () => ({
  tool: {
    present_artifact: tool({
      description:
        "Show a workspace file to the user: inline in this conversation, or in a panel beside it. Create the file first. Only a successful call shows the file.",
      args: {
        path: tool.schema.string().min(1).describe("The file, relative to the workspace or absolute inside it"),
        display: tool.schema.enum(["inline", "panel"]).describe("inline: in the conversation; panel: a panel of the Screen"),
        title: tool.schema.string().optional().describe("A short title shown above the file"),
        placement: tool.schema.enum(["right", "bottom"]).optional().describe("Where a panel opens (default right)"),
        target: tool.schema
          .enum(["current-screen", "new-screen", "new-session"])
          .optional()
          .describe("Where a panel opens: the current Screen (default), a new Screen, or a new Session"),
      },
      async execute({ path, display, placement, target }, context) {
        // The server hands arguments over without holding them to the schema above.
        if (display !== "inline" && display !== "panel")
          throw new Error(`display must be "inline" or "panel", not ${JSON.stringify(display)}`)
        const workspace = realpathSync(context.directory)
        let real: string
        try {
          real = realpathSync(resolve(workspace, path))
        } catch {
          throw new Error(`${path} does not exist in the workspace`)
        }
        if (!insideWorkspace(workspace, real)) throw new Error(`${path} is outside the workspace`)
        if (!statSync(real).isFile()) throw new Error(`${path} is not a file`)
        const shown = relative(workspace, real)
        if (display === "inline") return `${shown} is shown inline in the conversation.`
        // What the app does with other values: a panel on the right of the current Screen.
        const side = placement === "bottom" ? "bottom" : "right"
        const where = target === "new-screen" ? "a new Screen" : target === "new-session" ? "a new Session" : "the current Screen"
        return `${shown} is shown in a panel (${side}) of ${where}.`
      },
    }),
  },
})
