/*
 * Turns a file inside a workspace root into a value the page can show: the path is resolved
 * against the root, the extension picks a MIME type, and the bytes are read under a size cap and
 * put out as text or base64. The size is checked twice, on the path before opening and on the
 * bytes after reading, because the file can change in between. The MIME type is settled from the
 * name first, and the content is consulted only when the name gives the default type.
 */
#include "core/workspace/artifact_reader.h"

#include "core/support/base64.h"
#include "core/support/files.h"
#include "core/support/unique_fd.h"
#include "core/support/utf8.h"
#include "core/workspace/mime_table.h"
#include "core/workspace/root_scope.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

Error too_large() {
    // Whole-number division: 25 * 1024 * 1024 bytes gives ">25 MB", and a limit that is no
    // multiple of 1024 * 1024 would show rounded down.
    return Error("file too large to preview (>" + std::to_string(max_artifact_bytes / (1024 * 1024)) +
                 " MB)");
}

// Reads at most one byte past the limit, since the file may have grown after its size was taken.
Result<std::string> read_bounded(std::filesystem::path const& path) {
    // Without O_NONBLOCK a named pipe with no writer would hold the reading thread for good.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file)
        return last_os_error().with_prefix("read failed: ");
    // A pipe would read as an empty file, a device as whatever it makes up.
    struct stat facts {};
    // Asked of the descriptor, not the path, so the answer is about the very file that is read
    // below.
    if (::fstat(file.get(), &facts) != 0)
        return last_os_error().with_prefix("read failed: ");
    if (S_ISDIR(facts.st_mode))
        return Error(os_error_text(EISDIR)).with_prefix("read failed: ");
    if (!S_ISREG(facts.st_mode))
        return not_a_regular_file_error(path).with_prefix("read failed: ");
    auto content = read_descriptor(file.get(), max_artifact_bytes);
    if (!content)
        return content.error().with_prefix("read failed: ");
    // A file of exactly the limit passes; one byte more shows that the content goes on.
    if (content->size() > max_artifact_bytes)
        return too_large();
    return std::move(*content);
}

} // namespace

Json to_json(ArtifactContent const& content) {
    Json json = Json::object();
    json["path"] = content.path;
    json["mime"] = content.mime;
    json["encoding"] = content.encoding;
    json["data"] = content.data;
    json["size"] = content.size;
    return json;
}

Result<ArtifactContent> read_workspace_file(std::filesystem::path const& root, std::string_view path) {
    auto const target = TRY(resolve_in_root(root, path));
    MimeType const mime = mime_for_extension(file_extension(target));

    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return last_os_error().with_prefix("read failed: ");
    auto const size = static_cast<std::uint64_t>(info.st_size);
    if (size > max_artifact_bytes)
        return too_large();
    auto bytes = TRY(read_bounded(target));

    ArtifactContent content;
    content.path = path;
    content.mime = mime.type;
    content.size = size;
    if (mime.text) {
        content.encoding = "utf8";
        content.data = decode_utf8_lossy(bytes);
    } else if (mime.type == default_mime_type && is_valid_utf8(bytes) &&
               bytes.find('\0') == std::string::npos) {
        // With the default type the bytes decide: "abc" goes out as text/plain, while a lone 0xFF
        // byte or a zero byte inside leads to base64 under the default type.
        content.mime = "text/plain";
        content.encoding = "utf8";
        content.data = std::move(bytes);
    } else {
        content.encoding = "base64";
        content.data = encode_base64(bytes);
    }
    return content;
}

} // namespace tamsu
