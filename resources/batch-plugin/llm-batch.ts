// LLM batch: applies one instruction to each file of a folder with the light "batch" agent, one
// small conversation per file, so mechanical extraction, classification or summaries over many
// files cost neither the main model nor the main conversation's context.
import { tool, type Plugin } from "@opencode-ai/plugin"
import { existsSync, readdirSync, readFileSync, realpathSync, statSync, writeFileSync } from "node:fs"
import { basename, dirname, isAbsolute, relative, resolve, sep } from "node:path"

const maxFiles = 200
const maxFileBytes = 200 * 1024
const parallel = 4
const inlineAnswerChars = 20000

type Answer = { file: string; answer?: string; error?: string }

function insideWorkspace(workspace: string, path: string): boolean {
  const rest = relative(workspace, path)
  return rest !== ".." && !rest.startsWith(".." + sep) && !isAbsolute(rest)
}

// The path with every link resolved; for a file still to be written, its folder's resolved path and
// its name. A link inside the workspace must not lead this tool out of it.
function realPath(path: string): string {
  if (existsSync(path)) return realpathSync(path)
  return resolve(realpathSync(dirname(path)), basename(path))
}

export const LlmBatch: Plugin = async ({ client }) => ({
  tool: {
    llm_batch: tool({
      description:
        "Apply one instruction to every file of a workspace folder with a small, fast model, one file at a time (the same extraction, classification or summary over many records). Each file is sent whole with the instruction; the answers come back per file and can be saved as JSON Lines. Use it instead of reading many files yourself; check one or two answers against their source.",
      args: {
        folder: tool.schema.string().describe("Folder inside the workspace, relative to it"),
        instruction: tool.schema.string().min(1).describe("What to do with each file, and the form of the answer"),
        pattern: tool.schema.string().optional().describe("Only file names ending with this text, e.g. .txt"),
        output: tool.schema
          .string()
          .optional()
          .describe("Workspace file to write the answers to as JSON Lines ({file, answer} or {file, error})"),
      },
      async execute({ folder, instruction, pattern, output }, context) {
        const workspace = realpathSync(context.directory)
        // The agent's own file tools ask before leaving the workspace; this tool simply stays in it.
        const inside = (path: string, given: string) => {
          const real = realPath(path)
          if (!insideWorkspace(workspace, real)) throw new Error(`${given} is outside the workspace`)
          return real
        }
        const source = inside(resolve(workspace, folder), folder)
        const target = output === undefined ? undefined : inside(resolve(workspace, output), output)
        const files = readdirSync(source)
          .filter((name) => (pattern === undefined || name.endsWith(pattern)) && statSync(resolve(source, name)).isFile())
          .sort()
        if (files.length === 0) throw new Error(`no files in ${folder}${pattern ? ` ending with ${pattern}` : ""}`)
        if (files.length > maxFiles)
          throw new Error(`${files.length} files in ${folder}; at most ${maxFiles} per batch: narrow it with pattern`)

        const answers: Answer[] = new Array(files.length)
        const one = async (index: number) => {
          const file = files[index]
          const path = realpathSync(resolve(source, file))
          if (!insideWorkspace(workspace, path)) {
            answers[index] = { file, error: "a link to a file outside the workspace; not sent" }
            return
          }
          if (statSync(path).size > maxFileBytes) {
            answers[index] = { file, error: `larger than ${maxFileBytes / 1024} KB; not sent` }
            return
          }
          try {
            const session = await client.session.create({
              body: { parentID: context.sessionID, title: `batch: ${file}` },
            })
            if (!session.data) throw new Error("could not start a batch conversation")
            const reply = await client.session.prompt({
              path: { id: session.data.id },
              body: {
                agent: "batch",
                parts: [{ type: "text", text: `${instruction}\n\nFile ${file}:\n\n${readFileSync(path, "utf8")}` }],
              },
            })
            const text = (reply.data?.parts ?? [])
              .map((part) => (part.type === "text" ? part.text : ""))
              .join("")
              .trim()
            answers[index] = text ? { file, answer: text } : { file, error: "no answer" }
          } catch (error) {
            answers[index] = { file, error: error instanceof Error ? error.message : String(error) }
          }
        }
        let next = 0
        const worker = async () => {
          while (next < files.length && !context.abort.aborted) await one(next++)
        }
        await Promise.all(Array.from({ length: parallel }, worker))

        const done = answers.filter(Boolean)
        if (target !== undefined) writeFileSync(target, done.map((a) => JSON.stringify(a) + "\n").join(""))
        const failed = done.filter((a) => a.error !== undefined).length
        let text = done.map((a) => `## ${a.file}\n${a.answer ?? `(failed: ${a.error})`}`).join("\n\n")
        if (text.length > inlineAnswerChars)
          text = text.slice(0, inlineAnswerChars) + `\n\n… (cut; ${target ? `all answers are in ${output}` : "pass output to keep them all"})`
        const summary = `${done.length} of ${files.length} files answered${failed ? `, ${failed} failed` : ""}${target ? `; written to ${output}` : ""}.`
        return `${summary}\n\n${text}`
      },
    }),
  },
})
