/*
 * Finds out which Python, packages, platform and hardware stand behind a result, and keeps package
 * lists as lockfiles named by an id of their text. capture_environment settles on an interpreter,
 * builds a cache key from its path and the state of its package folders, and starts child
 * processes for the version and package list only when the key is new. The caches live as long as
 * the process and are shared by all captures. Their locks cover the lookup and the store but not
 * the child in between, so two threads may probe the same key at once and the later result stays.
 */
#include "core/provenance/environment_capture.h"

#include "core/support/files.h"
#include "core/support/hashing.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/data_folder.h"
#include "core/workspace/locations.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <map>
#include <mutex>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tamsu {

namespace {

// A Python environment's packages change under the same interpreter path (pip install), so the
// caches are keyed on the interpreter and the modification times of its package folders.
struct CacheKey {
    std::string interpreter;
    // Empty when no package folder is known or can be read; the key then rests on the interpreter
    // path alone.
    std::string folders_stamp;

    // std::map needs an ordering for its keys. The default one compares the interpreter first,
    // then the stamp.
    auto operator<=>(CacheKey const&) const = default;
};

template <typename Value> class CaptureCache {
  public:
    // The outer optional tells whether the key was ever stored, the inner one whether the probe
    // got an answer. A failed probe is thus remembered as well, and is not repeated until the key
    // changes.
    std::optional<std::optional<Value>> find(CacheKey const& key) {
        std::lock_guard const guard(m_lock);
        auto const found = m_entries.find(key);
        if (found == m_entries.end())
            return std::nullopt;
        return found->second;
    }
    void store(CacheKey key, std::optional<Value> value) {
        std::lock_guard const guard(m_lock);
        m_entries.insert_or_assign(std::move(key), std::move(value));
    }

  private:
    std::mutex m_lock;
    std::map<CacheKey, std::optional<Value>> m_entries;
};

CaptureCache<std::string>& python_version_cache() {
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive together.
    static CaptureCache<std::string> cache;
    return cache;
}

CaptureCache<std::string>& pip_freeze_cache() {
    static CaptureCache<std::string> cache;
    return cache;
}

// The package folders of each interpreter, asked once per process: where they are does not change,
// only what they hold.
class PackageFolders {
  public:
    std::optional<std::vector<std::string>> find(std::string const& interpreter) {
        std::lock_guard const guard(m_lock);
        auto const found = m_folders.find(interpreter);
        if (found == m_folders.end())
            return std::nullopt;
        return found->second;
    }
    void store(std::string const& interpreter, std::vector<std::string> folders) {
        std::lock_guard const guard(m_lock);
        m_folders.insert_or_assign(interpreter, std::move(folders));
    }

  private:
    std::mutex m_lock;
    std::map<std::string, std::vector<std::string>> m_folders;
};

PackageFolders& package_folders_cache() {
    static PackageFolders cache;
    return cache;
}

// A bare name is looked for beside our executable first, then on our PATH.
std::optional<std::filesystem::path> program_to_start(std::string const& program) {
    // A name with a slash is taken as a path and not looked up; whether it exists shows only when
    // it is started.
    if (program.find('/') != std::string::npos)
        return std::filesystem::path(program);
    if (auto sibling = platform::find_sibling_exe(program))
        return sibling;
    return platform::find_on_path(program);
}

// Empty when the program is not found or the run gives no result. A child that ran but failed
// still comes back with its output, so the caller has to look at the exit status where it matters.
std::optional<platform::CapturedOutput>
run_capture_child(std::string const& program, std::vector<std::string> arguments,
                  std::chrono::milliseconds limit = capture_child_limit) {
    auto const path = program_to_start(program);
    if (!path)
        return std::nullopt;
    platform::ProcessOptions options;
    options.program = *path;
    options.arguments = std::move(arguments);
    auto ran = platform::run_captured(options, limit);
    if (!ran)
        return std::nullopt;
    return std::move(*ran);
}

std::string trimmed_text(std::string const& bytes) {
    return std::string(trim_white_space(decode_utf8_lossy(bytes)));
}

std::optional<std::string> probe_version(std::string const& interpreter, std::chrono::milliseconds limit) {
    auto const ran = run_capture_child(interpreter, {"--version"}, limit);
    if (!ran)
        return std::nullopt;
    // Python 2 prints its version on standard error, so that stream is read when standard output
    // is blank.
    std::string text = trimmed_text(ran->stdout_text);
    if (text.empty())
        text = trimmed_text(ran->stderr_text);
    // Cuts the 7 bytes of the prefix: "Python 3.11.4" becomes "3.11.4". Text without the prefix is
    // kept whole.
    if (text.starts_with("Python "))
        text.erase(0, 7);
    return text;
}

std::optional<std::string> run_pip_freeze(std::string const& interpreter, std::chrono::milliseconds limit) {
    auto const ran = run_capture_child(interpreter, {"-m", "pip", "freeze"}, limit);
    // The output counts only after a successful exit; otherwise a list cut short by an error could
    // be stored as the full set of packages.
    if (!ran || !ran->status.success())
        return std::nullopt;
    std::string text = trimmed_text(ran->stdout_text);
    if (text.empty())
        return std::nullopt;
    return text;
}

// Runs a short script that prints one folder per line. The first two are often the same folder,
// which merely repeats it in the stamp. A failed run gives an empty list.
std::vector<std::string> ask_package_folders(std::string const& interpreter,
                                             std::chrono::milliseconds limit) {
    static constexpr char const* script = "import site, sysconfig\n"
                                          "print(sysconfig.get_path('purelib'))\n"
                                          "print(sysconfig.get_path('platlib'))\n"
                                          "print(site.getusersitepackages())\n";
    std::vector<std::string> folders;
    auto const ran = run_capture_child(interpreter, {"-c", script}, limit);
    if (!ran || !ran->status.success())
        return folders;
    std::string_view rest = ran->stdout_text;
    while (!rest.empty()) {
        std::size_t const end = rest.find('\n');
        // Without a newline, end is npos, and substr then takes all that is left, so an
        // unterminated last line is read too.
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!line.empty())
            folders.emplace_back(line);
    }
    return folders;
}

std::string folders_stamp(std::vector<std::string> const& folders) {
    std::string stamp;
    for (auto const& folder : folders) {
        struct stat info {};
        // A folder that does not exist, often the user one, is left out. Once it is created it
        // enters the stamp, and the key changes.
        if (::stat(folder.c_str(), &info) != 0)
            continue;
        stamp += folder + '@' + std::to_string(info.st_mtim.tv_sec) + '.' +
                 std::to_string(info.st_mtim.tv_nsec) + ';';
    }
    return stamp;
}

// The folder list is asked for once, but the folders are looked at again on each call. This is how
// a pip install between two captures leads to a new key without starting the interpreter first.
CacheKey cache_key_for(std::string const& interpreter, std::chrono::milliseconds limit) {
    auto folders = package_folders_cache().find(interpreter);
    if (!folders) {
        folders = ask_package_folders(interpreter, limit);
        // An empty list after a failed ask is stored too, so a broken interpreter does not cost
        // another child run each time.
        package_folders_cache().store(interpreter, *folders);
    }
    return {interpreter, folders_stamp(*folders)};
}

template <typename Probe>
std::optional<std::string> cached_or_probed(CaptureCache<std::string>& cache, CacheKey const& key,
                                            Probe probe, std::chrono::milliseconds limit) {
    // A hit may hold an empty optional, the remembered failure, which is returned without probing
    // again.
    if (auto hit = cache.find(key))
        return *hit;
    auto result = probe(key.interpreter, limit);
    cache.store(key, result);
    return result;
}

bool is_ascii_white_space(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\f' ||
           character == '\r';
}

bool is_assignment_name_start(char character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           character == '_';
}

bool is_assignment_name_char(char character) {
    return is_assignment_name_start(character) || (character >= '0' && character <= '9');
}

// Leading "&" operators and NAME=value assignments, as a shell line may start with them.
std::string_view strip_leading_operators(std::string_view text) {
    while (true) {
        if (text.starts_with('&')) {
            text.remove_prefix(1);
            text = trim_white_space(text);
            continue;
        }
        // Skips one assignment per round: "A=1 B=2 /usr/bin/python3 x.py" takes two rounds to
        // become "/usr/bin/python3 x.py". A name without "=" after it is the program itself and
        // ends the loop.
        if (!text.empty() && is_assignment_name_start(text.front())) {
            std::size_t index = 1;
            while (index < text.size() && is_assignment_name_char(text[index]))
                ++index;
            if (index < text.size() && text[index] == '=') {
                std::size_t value_end = index + 1;
                while (value_end < text.size() && !is_ascii_white_space(text[value_end]))
                    ++value_end;
                // The assignment is all there is, with no program after it, so the text is
                // returned with the assignment still in place.
                if (value_end == text.size())
                    return text;
                text.remove_prefix(value_end);
                while (!text.empty() && is_ascii_white_space(text.front()))
                    text.remove_prefix(1);
                continue;
            }
        }
        return text;
    }
}

// A quoted program may contain spaces: "/opt/my env/bin/python" in quotes comes back whole,
// without them. If the closing quote is missing, the token ends at the first white space and keeps
// its opening quote.
std::string_view program_token(std::string_view text) {
    for (char const quote : {'"', '\''}) {
        if (text.starts_with(quote)) {
            if (std::size_t const close = text.find(quote, 1); close != std::string_view::npos)
                return text.substr(1, close - 1);
        }
    }
    std::size_t end = 0;
    while (end < text.size() && !is_ascii_white_space(text[end]))
        ++end;
    return text.substr(0, end);
}

// The parts are views into the original text, which must outlive them. Neighbouring separators
// give empty parts: "a||b" split on "|" is "a", "" and "b".
std::vector<std::string_view> split_on(std::vector<std::string_view> const& pieces,
                                       std::string_view separator) {
    std::vector<std::string_view> parts;
    for (std::string_view piece : pieces) {
        while (true) {
            std::size_t const at = piece.find(separator);
            parts.push_back(piece.substr(0, at));
            if (at == std::string_view::npos)
                break;
            piece.remove_prefix(at + separator.size());
        }
    }
    return parts;
}

// Shared by the writer and the reader below, so that both use the same folder.
constexpr char const* lockfile_folder_name = "env";

std::filesystem::path lockfile_folder(std::filesystem::path const& workspace) {
    return workspace_data_dir(workspace) / lockfile_folder_name;
}

} // namespace

bool is_python_interpreter_name(std::string_view name) {
    // The whole name has to match: "python3.11" and "pythonw" do, "python2" and "python3-config"
    // do not.
    static std::regex const pattern(R"(python(3(\.[0-9]+)?)?w?)");
    return std::regex_match(name.begin(), name.end(), pattern);
}

// The first segment that names an interpreter by a path decides, whatever follows it. In "cd src
// && .venv/bin/python run.py" the first segment has no path as its program, and the second gives
// .venv/bin/python under the workspace.
std::variant<std::string, NoInterpreter> interpreter_from_command(std::filesystem::path const& workspace,
                                                                  std::string_view command) {
    auto segments = split_on({command}, "\n");
    segments = split_on(segments, "&&");
    segments = split_on(segments, ";");
    segments = split_on(segments, "|");
    for (std::string_view segment : segments) {
        // Command lines reach us as JSON strings, so they are valid UTF-8.
        std::string_view text = trim_white_space(strip_leading_operators(trim_white_space(segment)));
        std::string_view const token = program_token(text);
        if (token.empty())
            continue;
        std::size_t const last_separator = token.find_last_of("/\\");
        // Which file a bare "python3" means depends on the PATH of the shell that runs it, so it
        // is passed over and the search goes on.
        if (last_separator == std::string_view::npos)
            continue;
        std::string_view name = token.substr(last_separator + 1);
        if (name.ends_with(".exe") || name.ends_with(".EXE"))
            name.remove_suffix(4);
        if (!is_python_interpreter_name(name))
            continue;
        std::filesystem::path const candidate =
            token.starts_with('/') ? std::filesystem::path(token) : workspace / std::filesystem::path(token);
        if (is_file(candidate))
            return decode_utf8_lossy(candidate.string());
        // Stops here instead of trying later segments, so that capture_environment can tell a
        // missing interpreter from a command that names none.
        return NoInterpreter::Refused;
    }
    return NoInterpreter::NotNamed;
}

std::uint32_t count_package_lines(std::string_view text) {
    std::uint32_t count = 0;
    while (!text.empty()) {
        std::size_t const end = text.find('\n');
        std::string_view const line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!trim_white_space(line).empty())
            ++count;
    }
    return count;
}

// The id comes from the text alone, so runs with the same packages share one lockfile.
Result<std::string> write_env_lockfile(std::filesystem::path const& workspace, std::string_view packages) {
    std::string const id = stable_text_id(packages);
    auto const folder = enter_workspace_data_dir(workspace, lockfile_folder_name);
    if (!folder)
        return Error("lockfile folder is outside the workspace");
    std::filesystem::path const path = *folder / (id + ".txt");
    // Content-addressed: a file that still holds its id's text is left alone; a damaged one is
    // written again.
    if (auto const existing = read_file(path); existing && stable_text_id(*existing) == id)
        return id;
    // The atomic write keeps a reader from finding half a list under an id that stands for the
    // whole.
    TRY(write_file_atomic(path, packages));
    return id;
}

std::string build_platform_name() {
#if defined(__x86_64__)
    char const* architecture = "x86_64";
#elif defined(__aarch64__)
    char const* architecture = "aarch64";
#else
    char const* architecture = "unknown";
#endif
    return std::string("linux-") + architecture;
}

HardwareInfo detect_hardware() {
    HardwareInfo hardware;
    // sysconf answers -1 when it does not know the count; the field then keeps its default.
    if (long const cores = ::sysconf(_SC_NPROCESSORS_ONLN); cores > 0)
        hardware.cores = static_cast<std::uint32_t>(cores);
    // A missing, failing or overlong nvidia-smi is no error: the list stays empty and the
    // accelerator becomes "cpu". Each output line is one card, so two equal cards give two
    // entries.
    if (auto const ran = run_capture_child("nvidia-smi", {"--query-gpu=name", "--format=csv,noheader"});
        ran && ran->status.success()) {
        std::string_view rest = ran->stdout_text;
        while (!rest.empty()) {
            std::size_t const end = rest.find('\n');
            std::string const line = trimmed_text(std::string(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (!line.empty())
                hardware.gpu.push_back(line);
        }
    }
    hardware.accelerator = hardware.gpu.empty() ? "cpu" : "cuda";
    return hardware;
}

HardwareInfo cached_hardware_info() {
    // The first caller runs the detection while others arriving meanwhile wait for it. Hardware
    // that changes later is not noticed by this process.
    static HardwareInfo const hardware = detect_hardware();
    return hardware;
}

// The limit holds for each Python child separately, and a first capture may start three: folders,
// version and pip freeze. The hardware probe does not take it and runs under the default limit.
EnvInfo capture_environment(std::filesystem::path const& workspace, std::string app,
                            std::optional<std::string> const& command,
                            std::optional<std::string> const& interpreter,
                            std::chrono::milliseconds child_limit) {
    EnvInfo env;
    std::optional<std::string> chosen = interpreter;
    // A path found in the command replaces the given interpreter, Refused clears it, and NotNamed
    // leaves it. Clearing it avoids recording the packages of an interpreter that the command did
    // not name.
    if (command) {
        auto named = interpreter_from_command(workspace, *command);
        if (auto const* path = std::get_if<std::string>(&named))
            chosen = *path;
        else if (std::get<NoInterpreter>(named) == NoInterpreter::Refused)
            chosen.reset();
    }
    if (chosen) {
        // One key serves both probes, so version and packages are filed under the same folder
        // state.
        CacheKey const key = cache_key_for(*chosen, child_limit);
        env.python = cached_or_probed(python_version_cache(), key, probe_version, child_limit);
        if (auto const packages = cached_or_probed(pip_freeze_cache(), key, run_pip_freeze, child_limit)) {
            std::uint32_t const count = count_package_lines(*packages);
            // The snapshot is set only once its lockfile is in place, so a record does not carry
            // an id that was never stored. A failed write leaves the packages absent and the
            // capture goes on.
            if (auto id = write_env_lockfile(workspace, *packages))
                env.packages = PackageSnapshot{count, std::move(*id)};
        }
    }
    env.platform = build_platform_name();
    env.app = std::move(app);
    env.hardware = cached_hardware_info();
    return env;
}

Result<std::string> read_workspace_lockfile(std::filesystem::path const& workspace, std::string_view id) {
    // The id becomes part of a file name. With hex digits only, it cannot hold a slash or dots
    // that would lead out of the lockfile folder.
    bool const hex = !id.empty() && id.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    if (!hex)
        return Error("invalid lockfile id");
    auto const text = read_file(lockfile_folder(workspace) / (std::string(id) + ".txt"));
    if (!text)
        return Error("lockfile unavailable: " + text.error().text());
    if (!is_valid_utf8(*text))
        return Error("lockfile unavailable: stream did not contain valid UTF-8");
    return *text;
}

Result<std::string> read_env_lockfile_text(AppEnv const& env, std::string_view id) {
    auto const workspace = TRY(active_workspace_dir(env));
    return read_workspace_lockfile(workspace, id);
}

} // namespace tamsu
