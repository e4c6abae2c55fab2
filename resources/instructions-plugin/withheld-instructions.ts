// Withheld instructions: while the launch withholds the folders' own configuration, the agent
// server still adds the instruction files (AGENTS.md, CONTEXT.md) of the subfolders that hold a
// file the agent reads to what that read gives the model. They are the folder's as much as the
// configuration is, so they are cut off here before any request to the model carries them.
import type { Plugin } from "@opencode-ai/plugin"

const withheld = () => ["1", "true"].includes((process.env.OPENCODE_DISABLE_PROJECT_CONFIG ?? "").toLowerCase())

// A read answers "<path>…<content>", the numbered lines, "</content>", and then the instructions it
// found. Every line of the file starts with its number, so the first end of the content is the
// real one; a path that holds such a text only makes the cut come sooner.
const contentEnd = "\n</content>"

function withoutInstructions(text: string): string {
  if (!text.startsWith("<path>")) return text
  const end = text.indexOf(contentEnd)
  if (end < 0 || !text.includes("<system-reminder>", end)) return text
  return text.slice(0, end + contentEnd.length)
}

export const WithheldInstructions: Plugin = async () => ({
  "tool.execute.after": async (input, output) => {
    if (!withheld() || input.tool !== "read" || typeof output.output !== "string") return
    output.output = withoutInstructions(output.output)
  },
  // A file attached to a message is read the same way, outside the tool.
  "experimental.chat.messages.transform": async (_input, output) => {
    if (!withheld()) return
    for (const message of output.messages) {
      for (const part of message.parts) {
        if (part.type === "tool" && part.tool === "read" && part.state.status === "completed")
          part.state.output = withoutInstructions(part.state.output)
        else if (part.type === "text" && part.synthetic) part.text = withoutInstructions(part.text)
      }
    }
  },
})
