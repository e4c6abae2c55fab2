// Goal plugin: one goal per agent session, kept in $XDG_DATA_HOME/opencode-goal-plugin/goals.json.
//
// The desktop application reads and rewrites the same file to pause, resume or clear a goal, so
// the document is read anew before every change, members this plugin does not know are left in
// place, and every write replaces the whole file through a rename. A goal the user paused is not
// pursued: the agent is told so, and progress and completion are refused until it is resumed.
import { tool } from "@opencode-ai/plugin"
import { randomBytes } from "node:crypto"
import { mkdir, readFile, rename, rm, writeFile } from "node:fs/promises"
import { homedir } from "node:os"
import { basename, dirname, join } from "node:path"

const goalsFile = join(
  process.env.XDG_DATA_HOME || join(homedir(), ".local", "share"),
  "opencode-goal-plugin",
  "goals.json",
)

const pausedText =
  "The user paused this conversation's goal. Do not work towards it until the user resumes it from the app."

function nowSeconds() {
  return Math.floor(Date.now() / 1000)
}

function isObject(value) {
  return typeof value === "object" && value !== null && !Array.isArray(value)
}

async function readGoals() {
  let text
  try {
    text = await readFile(goalsFile, "utf8")
  } catch (error) {
    if (error.code === "ENOENT") return { version: 1, goals: {} }
    throw new Error(`goals.json unreadable: ${error.message}`)
  }
  let document
  try {
    document = JSON.parse(text)
  } catch (error) {
    // An unreadable file may hold goals the user still wants; it is never replaced.
    throw new Error(`goals.json unreadable: ${error.message}`)
  }
  if (!isObject(document)) throw new Error("goals.json is not a JSON object; it is left as it is")
  if (document.goals === undefined) document.goals = {}
  if (!isObject(document.goals)) throw new Error('goals.json has a "goals" that is not an object; it is left as it is')
  return document
}

// A unique temporary name, created exclusively: the application writes the same file, and a name
// planted in the folder is never written through.
async function writeGoals(document) {
  const folder = dirname(goalsFile)
  await mkdir(folder, { recursive: true })
  const temporary = join(folder, `.${basename(goalsFile)}.${randomBytes(8).toString("hex")}.tmp`)
  try {
    await writeFile(temporary, JSON.stringify(document), { flag: "wx" })
    await rename(temporary, goalsFile)
  } catch (error) {
    await rm(temporary, { force: true })
    throw error
  }
}

// Tool calls of one server run one at a time, so two changes from this process never interleave.
let queue = Promise.resolve()
function changeGoals(change) {
  const run = queue.then(async () => {
    const document = await readGoals()
    const answer = change(document.goals, nowSeconds())
    await writeGoals(document)
    return answer
  })
  queue = run.catch(() => {})
  return run
}

function addHistory(goal, type, detail, timestamp) {
  if (!Array.isArray(goal.history)) goal.history = []
  goal.history.push({ type, detail, timestamp })
}

function pursuableGoal(goals, sessionID) {
  const goal = goals[sessionID]
  if (!isObject(goal)) throw new Error("no goal for this session; set one with goal_set first")
  if (goal.status === "paused") throw new Error(pausedText)
  return goal
}

function describe(goal) {
  return `Goal (${goal.status}): ${goal.objective}`
}

export const GoalPlugin = async () => ({
  tool: {
    goal_set: tool({
      description:
        "Set the goal of this conversation: the outcome to work towards across turns. Replaces the objective of an existing goal and makes it active.",
      args: { objective: tool.schema.string().min(1).describe("The outcome, in one or two sentences") },
      async execute({ objective }, context) {
        return changeGoals((goals, time) => {
          const existing = goals[context.sessionID]
          if (isObject(existing) && existing.status === "paused") throw new Error(pausedText)
          const goal = isObject(existing) ? existing : { objective, status: "active", createdAt: time }
          goal.objective = objective
          goal.status = "active"
          goal.updatedAt = time
          addHistory(goal, isObject(existing) ? "updated" : "created", objective, time)
          goals[context.sessionID] = goal
          return describe(goal)
        })
      },
    }),
    goal_progress: tool({
      description: "Record a step of progress towards this conversation's goal.",
      args: { note: tool.schema.string().min(1).describe("What was done or found, in one sentence") },
      async execute({ note }, context) {
        return changeGoals((goals, time) => {
          const goal = pursuableGoal(goals, context.sessionID)
          goal.updatedAt = time
          addHistory(goal, "progress", note, time)
          return describe(goal)
        })
      },
    }),
    goal_complete: tool({
      description: "Mark this conversation's goal as reached, with a short summary of the outcome.",
      args: { summary: tool.schema.string().min(1).describe("What was achieved") },
      async execute({ summary }, context) {
        return changeGoals((goals, time) => {
          const goal = pursuableGoal(goals, context.sessionID)
          goal.status = "complete"
          goal.updatedAt = time
          addHistory(goal, "complete", summary, time)
          return describe(goal)
        })
      },
    }),
  },
  // The goal, or the fact that it is paused, is part of every turn's instructions.
  "experimental.chat.system.transform": async (input, output) => {
    if (!input.sessionID) return
    let goal
    try {
      goal = (await readGoals()).goals[input.sessionID]
    } catch {
      return
    }
    if (!isObject(goal) || typeof goal.objective !== "string") return
    if (goal.status === "active")
      output.system.push(
        `This conversation has a goal: ${goal.objective}\nWork towards it, record steps with goal_progress and call goal_complete when it is reached.`,
      )
    else if (goal.status === "paused") output.system.push(`${pausedText} The paused goal: ${goal.objective}`)
  },
})
