/*
 * Keeps the user's list of remote machines in a JSON file of the base workspace and a copy of it
 * in the active workspace. A change reads the whole list, edits it in memory, writes the whole
 * list back and then refreshes the copy, all under one mutex. Functions ending in `_locked`, and
 * migrate_older_file(), expect the caller to hold that mutex. A read that fails ends an add or a
 * remove before anything is written, so a damaged file keeps its content.
 */
#include "core/compute/machines_file.h"

#include "core/compute/ssh_hosts.h"
#include "core/support/files.h"
#include "core/support/safe_files.h"
#include "core/support/strict_json.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr char const* machines_file_name = "compute.json";
constexpr char const* older_file_name = "hpc.json";

// Every read-modify-write of the machines file (the commands on the main thread, probes on task
// threads, the copy after a change of workspace) holds this from its read to its write, so that
// none loses another's change.
std::mutex& machines_file_lock() {
    // Not recursive: code that holds it must use the `_locked` helpers, because calling
    // read_machines_file() or another function that takes it would block for good. It orders the
    // threads of this process only, not other processes.
    static std::mutex lock;
    return lock;
}

// Faults in single members are gathered by the reader and checked once at the end, while a `gpus`
// of the wrong shape ends the reading at once. A missing `gpus` leaves the list empty.
std::optional<Caps> read_caps(StrictObjectReader& reader) {
    Caps caps;
    // `cores` is a 32-bit field, so the bound refuses a larger number instead of letting it be cut
    // on assignment.
    caps.cores = reader.integer("cores", Presence::Optional, std::numeric_limits<std::uint32_t>::max());
    caps.mem_total_bytes = reader.integer("mem_total_bytes", Presence::Optional);
    if (auto const gpus = reader.member("gpus")) {
        if (!gpus->is_array())
            return std::nullopt;
        for (Json const& gpu : *gpus) {
            if (!gpu.is_string())
                return std::nullopt;
            caps.gpus.push_back(gpu.get<std::string>());
        }
    }
    caps.slurm = reader.text("slurm", Presence::Optional);
    if (!reader.ok())
        return std::nullopt;
    return caps;
}

// The caps have a reader of their own, which read_caps() checks; the check at the end covers the
// members of the machine itself. Either failing refuses the machine.
std::optional<Machine> read_machine(StrictObjectReader& reader) {
    Machine machine;
    machine.host = reader.text("host", Presence::Required).value_or("");
    machine.label = reader.text("label", Presence::Optional);
    if (Json const* caps = reader.object("caps", Presence::Optional)) {
        StrictObjectReader caps_reader = reader.nested("caps", *caps);
        // A `gpus` given as null is a fault, although a null elsewhere is an absent value.
        if (auto const gpus = caps->find("gpus"); gpus != caps->end() && gpus->is_null())
            return std::nullopt;
        machine.caps = read_caps(caps_reader);
        if (!machine.caps)
            return std::nullopt;
    }
    if (!reader.ok())
        return std::nullopt;
    return machine;
}

Json caps_json(Caps const& caps) {
    Json object = Json::object();
    object["cores"] = caps.cores ? Json(*caps.cores) : Json(nullptr);
    object["mem_total_bytes"] = caps.mem_total_bytes ? Json(*caps.mem_total_bytes) : Json(nullptr);
    // Written as an array even when empty, since read_machine() refuses a null here.
    object["gpus"] = Json::array();
    for (std::string const& gpu : caps.gpus)
        object["gpus"].push_back(gpu);
    object["slurm"] = caps.slurm ? Json(*caps.slurm) : Json(nullptr);
    return object;
}

std::filesystem::path data_folder(std::filesystem::path const& workspace) {
    return workspace_data_dir(workspace);
}

// The older file holds a single object: {"host": "a"} becomes one machine "a" without label or
// caps. Text that is not an object with a string `host` gives an empty list, not an error.
std::vector<Machine> machines_of_older_file(std::string_view text) {
    auto const value = parse_json(text, DuplicateKeys::KeepLast);
    if (!value || !value->is_object())
        return {};
    auto const host = value->find("host");
    if (host == value->end() || !host->is_string())
        return {};
    return {Machine{host->get<std::string>(), std::nullopt, std::nullopt}};
}

// The folder is made first because a workspace may not have its data folder yet.
Result<void> write_locked(std::filesystem::path const& path, std::vector<Machine> const& machines) {
    TRY(create_folders(path.parent_path()));
    return write_file_durably(path, serialize_machines_file(machines));
}

// The new file is written before the older one is removed, so a failed write leaves the older file
// for another try. Without a readable older file nothing is written and the list is empty. When
// the removal fails, the older file does no harm: read_locked() comes here only while the new file
// is missing.
Result<std::vector<Machine>> migrate_older_file(AppEnv const& env, std::filesystem::path const& path) {
    std::filesystem::path const base = TRY(base_workspace_dir(env));
    std::filesystem::path const older = data_folder(base) / older_file_name;
    auto text = read_file(older);
    if (!text || !is_valid_utf8(*text))
        return std::vector<Machine>{};
    std::vector<Machine> machines = machines_of_older_file(*text);
    TRY(write_locked(path, machines));
    std::error_code ignored;
    std::filesystem::remove(older, ignored);
    return machines;
}

Result<std::vector<Machine>> read_locked(AppEnv const& env) {
    std::filesystem::path const path = TRY(machines_file_path(env));
    // lstat does not follow links, so a link whose target is gone counts as a file that exists. It
    // then fails to be read and gives an error, where stat would have reported it missing and
    // started a migration. Failures other than ENOENT also go on to the read and its error.
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0 && errno == ENOENT)
        return migrate_older_file(env, path);
    auto text = read_file(path);
    if (!text)
        return Error("could not read the machines file " + path.string() + ": " + text.error().text());
    if (!is_valid_utf8(*text))
        return Error("the machines file " + path.string() + " is not UTF-8 text; it was left unchanged");
    auto machines = parse_machines_file(*text);
    if (!machines)
        return Error("the machines file " + path.string() +
                     " does not hold a valid list of machines; it was left unchanged");
    return std::move(*machines);
}

// stat follows links, so two paths that lead to one folder give the same device and inode.
std::optional<struct stat> folder_facts(std::filesystem::path const& folder) {
    struct stat facts {};
    if (::stat(folder.c_str(), &facts) != 0)
        return std::nullopt;
    return facts;
}

// Returns nothing because the copy is secondary: by the time add and remove call this, the
// machines file itself has been written.
void carry_locked(AppEnv const& env) {
    auto const base = base_workspace_dir(env);
    auto const active = active_workspace_dir(env);
    if (!base || !active)
        return;
    auto const base_facts = folder_facts(*base);
    auto const active_facts = folder_facts(*active);
    if (!base_facts || !active_facts)
        return;
    // The same folder, however it is named: its compute.json is the machines file itself.
    if (base_facts->st_dev == active_facts->st_dev && base_facts->st_ino == active_facts->st_ino)
        return;
    // The text is copied without being parsed, so the copy matches the machines file byte for
    // byte.
    auto const text = read_file(data_folder(*base) / machines_file_name);
    auto workspace = open_folder(*active);
    if (!workspace)
        return;
    // With no text to copy, a copy left from earlier would go on listing machines, so it is
    // removed. MissingFolder::Fail keeps this branch from creating a data folder just to delete
    // from it, and unlinkat removes a link itself, not what it points to.
    if (!text || !is_valid_utf8(*text)) {
        if (auto data = enter_folder(workspace->get(), ".veyra", MissingFolder::Fail))
            (void)::unlinkat(data->get(), machines_file_name, 0);
        return;
    }
    auto data = enter_folder(workspace->get(), ".veyra");
    if (!data)
        return;
    (void)replace_file_at(data->get(), machines_file_name, *text);
}

} // namespace

// One bad entry refuses the whole list. A list with the bad entries left out would be written back
// by the next change, and those machines would be lost. The member `machines` is optional, so "{}"
// is a valid empty list.
std::optional<std::vector<Machine>> parse_machines_file(std::string_view text) {
    auto document = parse_strict_document(text);
    if (!document || !document->value.is_object())
        return std::nullopt;
    StrictObjectReader reader(document->value, "", *document);
    std::vector<Machine> machines;
    if (Json const* list = reader.array("machines", Presence::Optional)) {
        for (Json const& entry : *list) {
            if (!entry.is_object())
                return std::nullopt;
            StrictObjectReader machine_reader = reader.element("machines", entry);
            auto machine = read_machine(machine_reader);
            if (!machine)
                return std::nullopt;
            machines.push_back(std::move(*machine));
        }
    }
    if (!reader.ok())
        return std::nullopt;
    return machines;
}

Json machine_json(Machine const& machine) {
    Json object = Json::object();
    object["host"] = machine.host;
    object["label"] = machine.label ? Json(*machine.label) : Json(nullptr);
    object["caps"] = machine.caps ? caps_json(*machine.caps) : Json(nullptr);
    return object;
}

std::string serialize_machines_file(std::vector<Machine> const& machines) {
    Json file = Json::object();
    // Set before the loop so that an empty list is written as {"machines":[]}.
    file["machines"] = Json::array();
    for (Machine const& machine : machines)
        file["machines"].push_back(machine_json(machine));
    return to_compact_json(file);
}

Result<std::filesystem::path> machines_file_path(AppEnv const& env) {
    return data_folder(TRY(base_workspace_dir(env))) / machines_file_name;
}

// Takes the lock although it only reads for the caller, because the first read may write the file
// by migrating the older one.
Result<std::vector<Machine>> read_machines_file(AppEnv const& env) {
    std::lock_guard const guard(machines_file_lock());
    return read_locked(env);
}

// Reads nothing first, so whatever was stored since the caller obtained its list is overwritten.
Result<void> write_machines_file(AppEnv const& env, std::vector<Machine> const& machines) {
    std::lock_guard const guard(machines_file_lock());
    std::filesystem::path const path = TRY(machines_file_path(env));
    return write_locked(path, machines);
}

void carry_compute_machines(AppEnv const& env) {
    std::lock_guard const guard(machines_file_lock());
    carry_locked(env);
}

// A host already listed keeps its place and its caps. Without a label such a call changes nothing
// in the list, yet the file is still rewritten and the copy refreshed. A new machine has no caps
// until a probe reaches it.
Result<void> add_compute_machine(AppEnv const& env, std::string const& host,
                                 std::optional<std::string> const& label) {
    if (!is_valid_ssh_host(host))
        return Error("invalid host");
    std::lock_guard const guard(machines_file_lock());
    std::vector<Machine> machines = TRY(read_locked(env));
    auto const known = std::ranges::find(machines, host, &Machine::host);
    if (known == machines.end())
        machines.push_back(Machine{host, label, std::nullopt});
    else if (label)
        known->label = label;
    std::filesystem::path const path = TRY(machines_file_path(env));
    TRY(write_locked(path, machines));
    // Comes after the write, since it copies what is on disk; the lock still held keeps another
    // change from slipping in between.
    carry_locked(env);
    return {};
}

// A host that is not listed is no error: the same list is written again.
Result<void> remove_compute_machine(AppEnv const& env, std::string_view host) {
    std::lock_guard const guard(machines_file_lock());
    std::vector<Machine> machines = TRY(read_locked(env));
    std::erase_if(machines, [host](Machine const& machine) { return machine.host == host; });
    std::filesystem::path const path = TRY(machines_file_path(env));
    TRY(write_locked(path, machines));
    carry_locked(env);
    return {};
}

// Reads the list afresh instead of taking one from before the probe. A machine removed while the
// probe ran is therefore not brought back, and a label changed meanwhile is kept.
void store_probe_caps(AppEnv const& env, std::string_view host, Caps const& caps) {
    std::lock_guard const guard(machines_file_lock());
    if (auto machines = read_locked(env)) {
        auto const probed = std::ranges::find(*machines, host, &Machine::host);
        if (probed != machines->end()) {
            probed->caps = caps;
            if (auto path = machines_file_path(env))
                (void)write_locked(*path, *machines);
        }
    }
    carry_locked(env);
}

} // namespace tamsu
