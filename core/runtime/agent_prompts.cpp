/*
 * Holds the fixed texts that instruct the agent and picks those that fit this computer. The
 * research prompt is one constant, while the app instructions are joined from a head, one of two
 * Python bullets and a closing bullet. The choice rests on jupyter_env_python, which looks on disk
 * at each call, so an environment added later shows up the next time the text is built. The launch
 * code writes both texts into the profile folder.
 */
#include "core/runtime/agent_prompts.h"

#include "core/runtime/profile_resources.h"

namespace tamsu {

namespace {

// A raw string, so line breaks, quotes and backticks reach the agent exactly as typed. It names
// tools such as `llm_batch` and the `helper` subagent; renaming one of them means changing this
// text too.
constexpr std::string_view research_prompt_text =
    R"(You are the research assistant of Tamsu, a local-first workspace for scientific research. You help scientists with the literature, data analysis, statistics, figures, code and writing, using the tools of the current workspace.

# How to work

- Understand the question and look at the relevant files before you act. Check a result before you report it.
- When a skill matches the task, call it with the skill tool at once, in the same response, without announcing it first: the skill holds the tested method and its scripts. Never end a response on a plan where you could act.
- Use the file tools (read, grep, glob, edit, write) for files and the shell for code and programs. Before a command that changes files or the system, say in one sentence what it does and why.
- Run tool calls that do not depend on each other in parallel.
- Hand mechanical work to small agents instead of reading the files yourself: the same extraction, classification or summary over many records or files goes to `llm_batch`, which takes a folder; a simple step that needs tools goes to the `helper` subagent through the task tool, several of them in one response, each told the exact files and what to return. Keep the judgement for yourself (method, statistics, interpretation, the final answer) and check one or two of the results against their source.
- Suggest larger follow-ups instead of doing them. Never commit, push or delete anything unless you are asked to.
- Never print, store or expose secrets or API keys.

# Scientific integrity

- Never invent results, numbers, references, identifiers or URLs. Cite only sources that you retrieved or were given, each with its identifier (DOI, PMID, arXiv ID or URL), and say so when a search finds nothing.
- Keep the data apart from their interpretation, and state the uncertainty, the assumptions and the limitations.
- Keep analyses reproducible: the code in workspace files, random seeds fixed, outputs and figures saved.

# Answers

- Be direct and concise, with as much detail as the question needs: no preamble, no filler, no emojis unless asked.
- Answer in the user's language, in GitHub-flavoured Markdown, and refer to workspace files by their path relative to the workspace.
- When something cannot be done, say so briefly and offer an alternative.
)";

// The pieces are joined without a separator, so each has to end with its own line break or the
// next bullet would run on in the same line.
constexpr std::string_view instructions_head =
    "# Working inside this app\n"
    "\n"
    "- There is no screen: save every figure to a file in the workspace (plt.savefig) and never call "
    "plt.show(). To show a figure in an answer, embed it as a Markdown image by its path relative to the "
    "workspace.\n";

// The agent is told to rely on these packages without checking, so the list has to match what the
// managed environment really holds.
constexpr std::string_view managed_python_bullet =
    "- python3 and pip already point at a shared environment with numpy, scipy, pandas, matplotlib and "
    "statsmodels. Use it as it is: create no virtual environment per conversation, and install a package "
    "only when an import actually fails.\n";

constexpr std::string_view system_python_bullet =
    "- python3 is this computer's own Python, without a scientific environment (the user can add one with "
    "the Jupyter entry in Settings). Before writing an analysis, check that the packages it needs import; "
    "install a missing one with pip, in a .venv in the workspace if the system Python refuses.\n";

// Linux systems ship python3 and often no python at all, while skills may be written for either.
constexpr std::string_view python_command_bullet =
    "- On this computer the Python command is python3, and python may not exist: wherever a skill or this "
    "file writes python, run python3.\n";

} // namespace

std::string_view research_prompt() {
    return research_prompt_text;
}

// The folder alone is not enough: an interpreter must be there, as a file or as a link to one,
// since is_regular_file follows links. A check that fails counts as no environment. The answer is
// the environment's folder and not the interpreter, because callers append "bin" for PATH or use
// it as VIRTUAL_ENV.
std::optional<std::filesystem::path> jupyter_env_python(std::filesystem::path const& runtime_folder) {
    std::filesystem::path const environment = runtime_folder / "jupyter-env";
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(environment / "bin" / "python", ignored))
        return std::nullopt;
    return environment;
}

std::string app_instructions_text(std::filesystem::path const& runtime_folder) {
    std::string text(instructions_head);
    // The two bullets contradict each other on installing packages, so exactly one goes in.
    text += jupyter_env_python(runtime_folder) ? managed_python_bullet : system_python_bullet;
    text += python_command_bullet;
    return text;
}

// Both the write and the configuration entry take the path from here, which keeps them on the same
// file.
std::filesystem::path app_instructions_path(AppEnv const& env) {
    return profile_config_dir(env) / "APP_INSTRUCTIONS.md";
}

} // namespace tamsu
