#include "core/workspace/listing.h"

#include "core/support/path_text.h"
#include "core/support/unicode_text.h"
#include "core/support/unique_fd.h"
#include "core/workspace/root_scope.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <numeric>
#include <sys/stat.h>

namespace tamsu {

namespace {

// The walk reads at most this many entries, hidden ones included, and enters folders down to
// this many levels below the root.
constexpr std::size_t walk_entry_limit = 10'000;
constexpr int walk_depth_limit = 8;

bool is_hidden(std::string_view name) {
    return name.starts_with('.') || name == "__pycache__" || name == "node_modules";
}

std::uint64_t seconds_since_epoch(struct stat const& facts) {
    return facts.st_mtim.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(facts.st_mtim.tv_sec);
}

// Opens a folder for reading without following a link in its place, by name inside an open
// folder (or by path with AT_FDCWD): a walk does not look each folder's whole path up again.
UniqueFd open_folder(int parent, char const* name) {
    return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Large enough for a folder of a thousand entries in one read: each read is a call to the system.
constexpr std::size_t entry_batch_bytes = 64 * 1024;

// Calls `visit` with each entry except "." and ".." until it answers false. A failed read ends
// the folder's listing.
template <typename Visit> void for_each_entry(int folder, std::vector<char>& batch, Visit&& visit) {
    batch.resize(entry_batch_bytes);
    while (true) {
        ssize_t const length = ::getdents64(folder, batch.data(), batch.size());
        if (length <= 0)
            return;
        for (ssize_t at = 0; at < length;) {
            auto const& entry = *reinterpret_cast<dirent64 const*>(batch.data() + at);
            at += entry.d_reclen;
            std::string_view const name = entry.d_name;
            if (name == "." || name == "..")
                continue;
            if (!visit(entry))
                return;
        }
    }
}

std::string join_relative(std::string const& folder, std::string_view name) {
    std::string const text = escaped_name_text(name);
    return folder.empty() ? text : folder + "/" + text;
}

enum class EntryKind { Folder, File, Link };

EntryKind kind_of(struct stat const& facts) {
    if (S_ISLNK(facts.st_mode))
        return EntryKind::Link;
    return S_ISDIR(facts.st_mode) ? EntryKind::Folder : EntryKind::File;
}

// A file that the walk hands to a search: the file name, its path relative to the root and the
// descriptor of its folder to read its facts from.
struct WalkedFile {
    std::string_view name;
    std::string const& folder_relative;
    int folder_fd;
};

// The bounded depth-first walk that both searches share. Folders are told from files by the
// entry's type where the listing gives it; facts are read only for the files a search wants.
void walk_tree(std::filesystem::path const& canonical_root,
               std::function<void(WalkedFile const&)> const& visit) {
    // A folder waiting to be read, by its name in its parent, which stays open until its last
    // waiting child is opened: at most one open folder for each level of the walk.
    struct Pending {
        std::shared_ptr<UniqueFd const> parent;
        std::string name;
        std::string relative;
        int depth;
    };
    std::vector<Pending> stack{{nullptr, canonical_root.string(), "", 0}};
    std::vector<char> batch;
    std::size_t read = 0;
    while (!stack.empty()) {
        Pending const current = std::move(stack.back());
        stack.pop_back();
        auto const folder = std::make_shared<UniqueFd const>(
            open_folder(current.parent ? current.parent->get() : AT_FDCWD, current.name.c_str()));
        if (!*folder)
            continue;
        int const fd = folder->get();
        bool limit_reached = false;
        for_each_entry(fd, batch, [&](dirent64 const& entry) {
            if (++read > walk_entry_limit) {
                limit_reached = true;
                return false;
            }
            std::string_view const name = entry.d_name;
            if (is_hidden(name))
                return true;
            EntryKind kind = EntryKind::File;
            if (entry.d_type == DT_LNK) {
                kind = EntryKind::Link;
            } else if (entry.d_type == DT_DIR) {
                kind = EntryKind::Folder;
            } else if (entry.d_type == DT_UNKNOWN) {
                struct stat facts {};
                if (::fstatat(fd, entry.d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0)
                    return true;
                kind = kind_of(facts);
            }
            if (kind == EntryKind::Folder && current.depth < walk_depth_limit)
                stack.push_back(
                    {folder, std::string(name), join_relative(current.relative, name), current.depth + 1});
            else if (kind == EntryKind::File)
                visit({name, current.relative, fd});
            return true;
        });
        if (limit_reached)
            return;
    }
}

// Moves `items[order[i]]` to `items[i]` for every i, one cycle of the order at a time; `order` is
// used up.
template <typename Item> void put_in_order(std::vector<Item>& items, std::vector<std::size_t>& order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        Item held = std::move(items[start]);
        std::size_t to = start;
        while (order[to] != start) {
            std::size_t const from = order[to];
            items[to] = std::move(items[from]);
            order[to] = to;
            to = from;
        }
        items[to] = std::move(held);
        order[to] = to;
    }
}

std::optional<std::uint64_t> modified_seconds(WalkedFile const& file) {
    struct stat facts {};
    std::string const name(file.name);
    if (::fstatat(file.folder_fd, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return seconds_since_epoch(facts);
}

// The last name of a query, as the search looks for it: none for an empty query, ".", a bare
// root and a query that ends in "..".
std::optional<std::string_view> wanted_name(std::string_view query) {
    std::optional<std::string_view> last;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = query.size();
        std::string_view const part = query.substr(start, end - start);
        if (!part.empty() && part != ".")
            last = part;
        start = end + 1;
    }
    if (last == "..")
        return std::nullopt;
    return last;
}

} // namespace

Json to_json(WorkspaceDirEntry const& entry) {
    Json json = Json::object();
    json.get_ref<Json::object_t&>().reserve(5);
    json["path"] = entry.path;
    json["name"] = entry.name;
    json["isDir"] = entry.is_dir;
    json["size"] = entry.size;
    json["modified"] = entry.modified;
    return json;
}

Json to_json(NotebookEntry const& entry) {
    Json json = Json::object();
    json["path"] = entry.path;
    json["modified"] = entry.modified;
    return json;
}

Result<std::vector<WorkspaceDirEntry>> list_workspace_dir(std::filesystem::path const& root,
                                                          std::string_view rel) {
    std::error_code error;
    auto const canonical_root = std::filesystem::canonical(root, error);
    if (error)
        return Error(os_error_text(error.value()));
    auto const target = TRY(resolve_in_root(canonical_root, rel));
    if (!std::filesystem::is_directory(target, error))
        return Error("not a directory");
    // The target is canonical, so opening it without following a link only refuses a folder
    // swapped for a link in the meantime.
    UniqueFd const dir = open_folder(AT_FDCWD, target.c_str());
    if (!dir)
        return last_os_error();
    // An entry whose path cannot be given relative to the root is left out.
    auto const folder_relative = workspace_relative_path(canonical_root, target);
    if (!folder_relative)
        return std::vector<WorkspaceDirEntry>{};
    int const fd = dir.get();

    // The lower-cased names are kept end to end in one text and the entries put in order in
    // place: a folder of many thousand files is listed without a second copy of its entries.
    std::vector<WorkspaceDirEntry> entries;
    std::string sort_keys;
    std::vector<std::pair<std::size_t, std::size_t>> key_spans;
    std::vector<char> batch;
    for_each_entry(fd, batch, [&](dirent64 const& entry) {
        std::string_view const name = entry.d_name;
        if (is_hidden(name))
            return true;
        struct stat facts {};
        if (::fstatat(fd, entry.d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0)
            return true;
        EntryKind const kind = kind_of(facts);
        std::string text = escaped_name_text(name);
        std::string const key = to_lower_case(text);
        key_spans.emplace_back(sort_keys.size(), key.size());
        sort_keys += key;
        entries.push_back({
            .path = join_relative(*folder_relative, name),
            .name = std::move(text),
            .is_dir = kind == EntryKind::Folder,
            .size = kind == EntryKind::File ? static_cast<std::uint64_t>(facts.st_size) : 0,
            .modified = seconds_since_epoch(facts),
        });
        return true;
    });
    auto const key_of = [&](std::size_t index) {
        return std::string_view(sort_keys).substr(key_spans[index].first, key_spans[index].second);
    };
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t left, std::size_t right) {
        if (entries[left].is_dir != entries[right].is_dir)
            return entries[left].is_dir;
        return key_of(left) < key_of(right);
    });
    put_in_order(entries, order);
    return entries;
}

std::optional<std::string> find_workspace_file(std::filesystem::path const& root, std::string_view query) {
    std::error_code error;
    auto const canonical_root = std::filesystem::canonical(root, error);
    if (error)
        return std::nullopt;
    if (auto direct = resolve_in_root(canonical_root, query);
        direct && std::filesystem::is_regular_file(*direct, error))
        return workspace_relative_path(canonical_root, *direct);

    auto const wanted = wanted_name(query);
    if (!wanted)
        return std::nullopt;
    std::optional<std::string> best;
    std::uint64_t best_modified = 0;
    walk_tree(canonical_root, [&](WalkedFile const& file) {
        if (file.name != *wanted)
            return;
        auto const modified = modified_seconds(file);
        if (!modified)
            return;
        if (!best || *modified > best_modified) {
            best = join_relative(file.folder_relative, file.name);
            best_modified = *modified;
        }
    });
    return best;
}

Result<std::vector<NotebookEntry>> list_notebook_files(AppEnv const& env,
                                                       std::optional<std::string> const& scope) {
    auto const root = TRY(resolve_root_scope(env, scope));
    std::error_code error;
    auto const canonical_root = std::filesystem::canonical(root, error);
    if (error)
        return Error(os_error_text(error.value()));
    std::vector<NotebookEntry> notebooks;
    walk_tree(canonical_root, [&](WalkedFile const& file) {
        if (!file.name.ends_with(".ipynb"))
            return;
        if (auto const modified = modified_seconds(file))
            notebooks.push_back({join_relative(file.folder_relative, file.name), *modified});
    });
    std::ranges::stable_sort(notebooks, std::ranges::greater{}, &NotebookEntry::modified);
    return notebooks;
}

} // namespace tamsu
