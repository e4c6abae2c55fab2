// Conversation search: finds earlier conversations of this workspace by their text, so the agent
// can pick up a result, a decision or a file name from past work instead of asking again.
import { tool, type Plugin } from "@opencode-ai/plugin"

const sessionsSearched = 100
const snippetRadius = 120

type Hit = { title: string; id: string; updated: number; snippet: string }

function snippetAround(text: string, index: number, length: number): string {
  const start = Math.max(0, index - snippetRadius)
  const end = Math.min(text.length, index + length + snippetRadius)
  const flat = text.slice(start, end).replace(/\s+/g, " ").trim()
  return (start > 0 ? "…" : "") + flat + (end < text.length ? "…" : "")
}

export const ConversationSearch: Plugin = async ({ client }) => ({
  tool: {
    conversation_search: tool({
      description:
        "Search the text of earlier conversations in this workspace (titles, messages and answers) for a word or phrase. Returns the matching conversations, newest first, with a snippet around each match.",
      args: {
        query: tool.schema.string().min(2).describe("Words to look for; matched case-insensitively as one phrase"),
        limit: tool.schema.number().int().min(1).max(20).optional().describe("Most matches to return (default 5)"),
      },
      async execute({ query, limit }, context) {
        const wanted = limit ?? 5
        const needle = query.toLowerCase()
        const listed = await client.session.list({ query: { directory: context.directory } })
        const sessions = (listed.data ?? [])
          .filter((session) => session.id !== context.sessionID)
          .sort((a, b) => b.time.updated - a.time.updated)
          .slice(0, sessionsSearched)
        const hits: Hit[] = []
        for (const session of sessions) {
          if (hits.length >= wanted || context.abort.aborted) break
          const hit = (text: string) => {
            const index = text.toLowerCase().indexOf(needle)
            if (index < 0) return false
            hits.push({ title: session.title, id: session.id, updated: session.time.updated, snippet: snippetAround(text, index, needle.length) })
            return true
          }
          if (hit(session.title)) continue
          const messages = await client.session.messages({ path: { id: session.id }, query: { directory: context.directory } })
          for (const message of messages.data ?? []) {
            if (message.parts.some((part) => part.type === "text" && hit(part.text))) break
          }
        }
        if (hits.length === 0) return `No earlier conversation mentions "${query}" (searched ${sessions.length}).`
        return hits
          .map((h) => `- ${h.title} (${h.id}, ${new Date(h.updated).toISOString().slice(0, 10)}): ${h.snippet}`)
          .join("\n")
      },
    }),
  },
})
