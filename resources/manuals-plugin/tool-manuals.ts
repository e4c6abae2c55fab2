// Tool manuals: the workbench tools deployed into the profile's `tools` folder are small scripts
// whose manual is their opening documentation. This plugin lets the agent list them and read one
// manual without opening the script's code.
import { tool, type Plugin } from "@opencode-ai/plugin"
import { readdirSync, readFileSync, statSync } from "node:fs"
import { homedir } from "node:os"
import { extname, join } from "node:path"

const toolsFolder = join(process.env.XDG_CONFIG_HOME || join(homedir(), ".config"), "opencode", "tools")
const runners: Record<string, string> = { ".py": "python3", ".sh": "bash", ".R": "Rscript" }

function workbenchTools(): string[] {
  try {
    return readdirSync(toolsFolder)
      .filter((name) => runners[extname(name)] !== undefined && statSync(join(toolsFolder, name)).isFile())
      .sort()
  } catch {
    return []
  }
}

// A Python script's manual is its module docstring; other scripts open with "#" comment lines.
function manualOf(text: string, extension: string): string {
  if (extension === ".py") {
    const docstring = /^(?:#[^\n]*\n|\s)*(?:"""([\s\S]*?)"""|'''([\s\S]*?)''')/.exec(text)
    if (docstring) return (docstring[1] ?? docstring[2]).trim()
  }
  const lines = text.split("\n")
  if (lines[0]?.startsWith("#!")) lines.shift()
  const comments = []
  for (const line of lines) {
    if (!line.startsWith("#")) break
    comments.push(line.replace(/^#+ ?/, ""))
  }
  return comments.join("\n").trim()
}

function firstLine(text: string): string {
  return text.split("\n", 1)[0] || "(no manual)"
}

export const ToolManuals: Plugin = async () => ({
  tool: {
    workbench_manual: tool({
      description:
        "List the workbench tools shipped with the app (ready-made scripts for common research chores), or show the manual of one of them with the command that runs it.",
      args: {
        name: tool.schema.string().optional().describe("File name of one tool, e.g. table_summary.py; omit to list them"),
      },
      async execute({ name }) {
        const available = workbenchTools()
        if (!name) {
          if (available.length === 0) return "No workbench tools are installed."
          const manuals = available.map((file) => {
            const manual = manualOf(readFileSync(join(toolsFolder, file), "utf8"), extname(file))
            return `- ${file}: ${firstLine(manual)}`
          })
          return `Workbench tools in ${toolsFolder}:\n${manuals.join("\n")}`
        }
        // Only a listed file name is looked up, so the argument never names another path.
        const file = available.find((candidate) => candidate === name || candidate.replace(/\.[^.]*$/, "") === name)
        if (!file) throw new Error(`no workbench tool named ${name}; available: ${available.join(", ") || "none"}`)
        const path = join(toolsFolder, file)
        const manual = manualOf(readFileSync(path, "utf8"), extname(file))
        return `${manual || "(no manual)"}\n\nRun it as: ${runners[extname(file)]} "${path}" ...`
      },
    }),
  },
})
