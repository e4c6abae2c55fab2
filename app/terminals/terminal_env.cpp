/*
 * Lets variables exported by hand in a bash or zsh terminal come back when a shell is next opened
 * under the same id. prepare_shell_integration changes a command before it is spawned: it writes
 * the startup scripts, makes the shell read them and, last, names the id's save file in
 * VYD_TERM_ENV_FILE. The scripts then do the work inside the shell: they run the user's own
 * startup file, take a snapshot of the exports, source the save file, and before each prompt write
 * down what differs from the snapshot. The remaining functions map ids to save files and delete
 * those no longer wanted.
 */
#include "app/terminals/terminal_env.h"

#include "core/support/files.h"
#include "core/support/path_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tamsu {

namespace {

namespace fs = std::filesystem;

// Run by bash in place of ~/.bashrc; bash 3.2 reads it too, so no associative arrays.
constexpr std::string_view bash_rcfile = R"sh(# Tamsu terminal integration for bash.
# Runs ~/.bashrc, then restores the variables exported by hand in this terminal last time and
# saves them again before every prompt.
if [ -f ~/.bashrc ]; then . ~/.bashrc; fi
__vyd_env_names=$(compgen -e)
for __vyd_k in $__vyd_env_names; do
  printf -v "__VYD_B_$__vyd_k" '%s' "${!__vyd_k}"
done
unset __vyd_k
if [ -n "$VYD_TERM_ENV_FILE" ] && [ -r "$VYD_TERM_ENV_FILE" ]; then . "$VYD_TERM_ENV_FILE"; fi
__vyd_env_last=
__vyd_env_save() {
  local __vyd_status=$?
  [ -n "$VYD_TERM_ENV_FILE" ] || return $__vyd_status
  local IFS=$' \t\n' __vyd_text= __vyd_now __vyd_name __vyd_base
  __vyd_now=$'\n'"$(compgen -e)"$'\n'
  for __vyd_name in $__vyd_now; do
    case $__vyd_name in PWD|OLDPWD|SHLVL|_|VYD_TERM_ENV_FILE) continue ;; esac
    __vyd_base="__VYD_B_$__vyd_name"
    if [ -z "${!__vyd_base+x}" ] || [ "${!__vyd_base}" != "${!__vyd_name}" ]; then
      __vyd_text+="export $__vyd_name=$(printf '%q' "${!__vyd_name}")"$'\n'
    fi
  done
  for __vyd_name in $__vyd_env_names; do
    case $__vyd_now in *$'\n'"$__vyd_name"$'\n'*) ;; *) __vyd_text+="unset $__vyd_name"$'\n' ;; esac
  done
  if [ "$__vyd_text" != "$__vyd_env_last" ]; then
    if [ -n "$__vyd_text" ]; then
      ( umask 077 && printf '%s' "$__vyd_text" >| "$VYD_TERM_ENV_FILE.tmp" ) 2>/dev/null &&
        mv -f -- "$VYD_TERM_ENV_FILE.tmp" "$VYD_TERM_ENV_FILE" 2>/dev/null
    else
      rm -f -- "$VYD_TERM_ENV_FILE" 2>/dev/null
    fi
    __vyd_env_last=$__vyd_text
  fi
  return $__vyd_status
}
PROMPT_COMMAND="__vyd_env_save${PROMPT_COMMAND:+; $PROMPT_COMMAND}"
)sh";

// zsh reads .zshenv before .zshrc, and looks for both in ZDOTDIR. The user's value is put back
// while the user's .zshenv runs, and whatever that file leaves in ZDOTDIR is remembered for the
// second part. ZDOTDIR must point at the wrapper folder again at the end, or zsh would go straight
// to the user's .zshrc and nothing would be restored or saved.
constexpr std::string_view zshenv = R"sh(# Tamsu terminal integration for zsh, first part.
# Runs the user's .zshenv with the user's own ZDOTDIR, then points zsh at our .zshrc.
__vyd_wrapper=$ZDOTDIR
if (( ${+VYD_USER_ZDOTDIR} )); then export ZDOTDIR=$VYD_USER_ZDOTDIR; else unset ZDOTDIR; fi
unset VYD_USER_ZDOTDIR
if [[ -f ${ZDOTDIR:-$HOME}/.zshenv ]]; then source ${ZDOTDIR:-$HOME}/.zshenv; fi
if (( ${+ZDOTDIR} )); then __vyd_user_zdotdir=$ZDOTDIR; fi
ZDOTDIR=$__vyd_wrapper
)sh";

// The snapshot is taken after the user's .zshrc and before the save file is sourced, so restored
// values still count as changes. Say .zshrc exports EDITOR=vi and the user exports EDITOR=nano:
// the file gets "export EDITOR=nano". The next shell has vi in its snapshot and nano restored, so
// nano is saved again. With the snapshot taken later, nano would drop out of the file at the next
// change. The text goes to a .tmp file that is then renamed, so a new shell does not source a
// half-written one.
constexpr std::string_view zshrc = R"sh(# Tamsu terminal integration for zsh, second part.
# Runs the user's .zshrc, then restores the variables exported by hand in this terminal last time
# and saves them again before every prompt.
if (( ${+__vyd_user_zdotdir} )); then ZDOTDIR=$__vyd_user_zdotdir; else unset ZDOTDIR; fi
if [[ $HISTFILE == "$__vyd_wrapper/.zsh_history" ]]; then HISTFILE=${ZDOTDIR:-$HOME}/.zsh_history; fi
if [[ -r ${ZDOTDIR:-$HOME}/.zkbd/${TERM}-${VENDOR} ]]; then source ${ZDOTDIR:-$HOME}/.zkbd/${TERM}-${VENDOR}; fi
unset __vyd_wrapper __vyd_user_zdotdir
if [[ -f ${ZDOTDIR:-$HOME}/.zshrc ]]; then source ${ZDOTDIR:-$HOME}/.zshrc; fi
typeset -gA __vyd_env_base
() {
  local __vyd_k
  for __vyd_k in ${(k)parameters[(R)*export*]}; do __vyd_env_base[$__vyd_k]=${(P)__vyd_k}; done
}
if [[ -n $VYD_TERM_ENV_FILE && -r $VYD_TERM_ENV_FILE ]]; then source $VYD_TERM_ENV_FILE; fi
typeset -g __vyd_env_last=''
__vyd_env_save() {
  local __vyd_status=$?
  [[ -n $VYD_TERM_ENV_FILE ]] || return $__vyd_status
  local __vyd_text='' __vyd_name
  for __vyd_name in ${(ok)parameters[(R)*export*]}; do
    case $__vyd_name in (PWD|OLDPWD|SHLVL|_|ZDOTDIR|VYD_TERM_ENV_FILE) continue ;; esac
    if (( ! ${+__vyd_env_base[$__vyd_name]} )) || [[ ${__vyd_env_base[$__vyd_name]} != "${(P)__vyd_name}" ]]; then
      __vyd_text+="export $__vyd_name=${(q)${(P)__vyd_name}}"$'\n'
    fi
  done
  for __vyd_name in ${(ok)__vyd_env_base}; do
    if [[ ${parameters[$__vyd_name]} != *export* ]]; then __vyd_text+="unset $__vyd_name"$'\n'; fi
  done
  if [[ "$__vyd_text" != "$__vyd_env_last" ]]; then
    if [[ -n $__vyd_text ]]; then
      ( umask 077 && print -rn -- "$__vyd_text" >| "$VYD_TERM_ENV_FILE.tmp" ) 2>/dev/null &&
        mv -f -- "$VYD_TERM_ENV_FILE.tmp" "$VYD_TERM_ENV_FILE" 2>/dev/null
    else
      rm -f -- "$VYD_TERM_ENV_FILE" 2>/dev/null
    fi
    __vyd_env_last=$__vyd_text
  fi
  return $__vyd_status
}
typeset -ga precmd_functions
precmd_functions+=(__vyd_env_save)
)sh";

// terminal_env_file spells out the same folder name from the bare data path. The two must agree,
// or prune_terminal_env would look in a folder where no save file lies.
fs::path terminal_env_dir(AppEnv const& env) {
    return env.app_data_dir / "terminal-env";
}

// The saved environments hold exported API keys: the folders are the user's alone.
Result<void> create_private_dir(fs::path const& dir) {
    // An existing folder is no error here, and its mode is left as it is, so the permissions are
    // set on every call and not just on creation.
    std::error_code error;
    fs::create_directories(dir, error);
    if (error)
        return Error(error.message());
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace | fs::perm_options::nofollow, error);
    if (error)
        return Error(error.message());
    return {};
}

// The scripts are shared by all terminals, so a rewrite is skipped when the bytes already match. A
// file that is absent or can't be opened counts as changed and is written.
Result<void> write_if_changed(fs::path const& path, std::string_view content) {
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
        std::ostringstream text;
        text << existing.rdbuf();
        if (text.str() == content)
            return {};
    }
    return write_file_atomic(path, content, FileAccess::OwnerOnly);
}

// Expects `shell.environment` to be filled, as the zsh branch dereferences it. Any name other than
// "bash" is handled as zsh, so the caller must have ruled out other shells. In both branches the
// files are written before the command is touched: a failed write leaves a shell that starts with
// the user's own files.
Result<void> write_integration(AppEnv const& env, std::string_view shell_name,
                               platform::ProcessOptions& shell) {
    fs::path const dir = terminal_env_dir(env) / "shell-integration";
    TRY(create_private_dir(dir));
    if (shell_name == "bash") {
        fs::path const rcfile = dir / "bash-rcfile";
        TRY(write_if_changed(rcfile, bash_rcfile));
        shell.arguments.push_back("--rcfile");
        shell.arguments.push_back(rcfile.string());
        return {};
    }
    fs::path const zsh_dir = dir / "zsh";
    TRY(create_private_dir(zsh_dir));
    TRY(write_if_changed(zsh_dir / ".zshenv", zshenv));
    TRY(write_if_changed(zsh_dir / ".zshrc", zshrc));
    // Must be read before ZDOTDIR is replaced below, since the first zsh script has no other way
    // to learn the user's folder.
    if (auto user_zdotdir = shell.environment->get("ZDOTDIR"))
        shell.environment->set("VYD_USER_ZDOTDIR", *user_zdotdir);
    shell.environment->set("ZDOTDIR", zsh_dir.string());
    return {};
}

} // namespace

// With neither "." nor "/" allowed, an id can't name a path outside the folder. The ":" that
// check_terminal_id accepts is refused here, so a terminal "a:b" opens but has no save file.
bool is_plain_pane_id(std::string_view id) {
    return !id.empty() && std::ranges::all_of(id, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

std::optional<fs::path> terminal_env_file(fs::path const& app_data_dir, std::string_view id) {
    if (!is_plain_pane_id(id))
        return std::nullopt;
    return app_data_dir / "terminal-env" / (std::string(id) + ".sh");
}

void prepare_shell_integration(AppEnv const& env, std::string_view id, platform::ProcessOptions& shell) {
    std::string const shell_name = shell.program.filename().string();
    if (shell_name != "bash" && shell_name != "zsh")
        return;
    // Checked before anything is written: an id without a save file gets the plain shell, with no
    // integration scripts.
    auto const saved = terminal_env_file(env.app_data_dir, id);
    if (!saved)
        return;
    // write_integration and the last step below set variables in this environment, so one must
    // exist. Starting from the current one keeps what the application itself was given.
    if (!shell.environment)
        shell.environment = platform::Environment::current();
    if (!create_private_dir(terminal_env_dir(env)))
        return;
    if (!write_integration(env, shell_name, shell))
        return;
    // Comes last, once the scripts are in place. They neither restore nor save while this variable
    // is empty.
    shell.environment->set("VYD_TERM_ENV_FILE", saved->string());
}

void remove_terminal_env(AppEnv const& env, std::string_view id) {
    if (auto const saved = terminal_env_file(env.app_data_dir, id)) {
        // Taking the error code keeps a failed removal from throwing; a file that doesn't exist is
        // not an error to begin with.
        std::error_code ignored;
        fs::remove(*saved, ignored);
    }
}

void prune_terminal_env(AppEnv const& env, std::span<std::string const> open) {
    std::error_code error;
    // Fails when no terminal has created the folder yet, and then there is nothing to prune.
    fs::directory_iterator entries(terminal_env_dir(env), error);
    if (error)
        return;
    for (fs::directory_entry const& entry : entries) {
        std::string const name = platform_string_to_text(entry.path().filename());
        std::optional<std::string_view> id;
        std::string_view const view = name;
        // Both "p1.sh" and "p1.sh.tmp", the scripts' half-finished save, give the id "p1". The
        // longer name doesn't end in ".sh", so the order of the two tests doesn't matter.
        if (view.size() >= 3 && view.ends_with(".sh"))
            id = view.substr(0, view.size() - 3);
        else if (view.size() >= 7 && view.ends_with(".sh.tmp"))
            id = view.substr(0, view.size() - 7);
        // A file with neither ending has no id and is deleted like that of a closed terminal.
        if (id && std::ranges::find(open, *id) != open.end())
            continue;
        std::error_code ignored;
        // Files only: the integration scripts' folder stays.
        if (!entry.is_directory(ignored))
            fs::remove(entry.path(), ignored);
    }
}

} // namespace tamsu
