/*
 * Finds, downloads and installs a newer release of the application. check_for_update fetches the
 * manifest and turns it into an offer, download_update fetches the offered package into memory and
 * returns it only if its signature holds, and install_update swaps it in for the installed folder.
 * The steps share no state: the offer and then the package bytes are handed from one to the next
 * by the caller. install_update does not check the signature itself, so it must be given only what
 * download_update returned.
 */
#include "core/updater/update_flow.h"

#include "core/support/files.h"
#include "core/support/http_client.h"
#include "core/support/json.h"
#include "core/support/random.h"
#include "tamsu/platform/process.h"

#include <array>
#include <charconv>
#include <system_error>

namespace tamsu {

namespace {

constexpr auto manifest_time_limit = std::chrono::seconds(30);
constexpr auto download_time_limit = std::chrono::minutes(30);
constexpr auto unpack_time_limit = std::chrono::minutes(5);
// The package is held in memory until its signature is checked; no real package comes near this.
constexpr std::uint64_t max_package_length = std::uint64_t{1} << 30;

// Reads three dot-separated numbers and demands that nothing follows: "v1.4.10" gives {1, 4, 10},
// while "1.2" and "1.2.3-beta" give none. A number too large for unsigned makes from_chars report
// an error, so it is refused and not wrapped.
std::optional<std::array<unsigned, 3>> parse_version(std::string_view text) {
    if (text.starts_with('v'))
        text.remove_prefix(1);
    std::array<unsigned, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), parts[i]);
        if (error != std::errc() || end == text.data())
            return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (i + 1 < parts.size()) {
            if (!text.starts_with('.'))
                return std::nullopt;
            text.remove_prefix(1);
        }
    }
    return text.empty() ? std::optional(parts) : std::nullopt;
}

// A missing key and a value that is not a string both read as empty, so a caller that needs the
// value has to test for that.
std::string text_or_empty(Json const& object, char const* key) {
    auto const found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Hands back the error it was given, whatever happens to the cleanup, so the caller sees the real
// cause and not a failed removal.
Error removed_with(Error error, std::filesystem::path const& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return error;
}

} // namespace

bool is_newer_version(std::string_view a, std::string_view b) {
    auto const left = parse_version(a);
    auto const right = parse_version(b);
    // The arrays compare number by number from the left, not as text: 1.10.0 is newer than 1.9.9.
    // Equal versions are not newer.
    return left && right && *left > *right;
}

Result<std::optional<UpdateOffer>> read_update_manifest(std::string_view manifest,
                                                        std::string_view current_version) {
    auto const parsed = parse_json(manifest);
    if (!parsed || !parsed->is_object())
        return Error("the update manifest is not a JSON object");
    UpdateOffer offer;
    offer.version = text_or_empty(*parsed, "version");
    if (!parse_version(offer.version))
        return Error("the update manifest names no valid version");
    // This comes before the platform lookup, so a manifest that offers nothing newer is no error
    // even if it lacks a package for this platform. An unreadable current version also ends here,
    // with no offer.
    if (!is_newer_version(offer.version, current_version))
        return std::optional<UpdateOffer>();
    offer.notes = text_or_empty(*parsed, "notes");
    offer.date = text_or_empty(*parsed, "pub_date");
    auto const platforms = parsed->find("platforms");
    if (platforms == parsed->end() || !platforms->is_object() || !platforms->contains(update_platform))
        return Error(std::string("the update manifest has no package for ") + update_platform);
    // The const operator[] cannot insert a missing key and requires it to exist, which the
    // contains check above has established.
    Json const& entry = (*platforms)[update_platform];
    offer.url = text_or_empty(entry, "url");
    offer.signature = text_or_empty(entry, "signature");
    if (offer.url.empty() || offer.signature.empty())
        return Error(std::string("the update manifest's package for ") + update_platform +
                     " lacks its url or signature");
    return std::optional(std::move(offer));
}

Result<std::optional<UpdateOffer>> check_for_update(std::string const& endpoint,
                                                    std::string_view current_version) {
    HttpRequest request;
    request.url = endpoint;
    request.timeout = manifest_time_limit;
    auto const response = TRY(send_http_request(request));
    // No update may also be said with "204 No Content".
    if (response.status == 204)
        return std::optional<UpdateOffer>();
    if (response.status != 200)
        return Error("the update server answered HTTP " + std::to_string(response.status));
    return read_update_manifest(response.body, current_version);
}

Result<std::string> download_update(UpdateOffer const& offer, UpdateKey const& key,
                                    DownloadProgress const& progress) {
    std::string package;
    // Stays 0 until the receiver is told the answer's status; the check after the request relies
    // on this to notice that the receiver was never called.
    std::uint16_t status = 0;
    HttpRequest request;
    request.url = offer.url;
    request.timeout = download_time_limit;
    request.max_body_length = max_package_length;
    request.receive_body =
        HttpRequest::BodyReceiver{[&](std::uint16_t answered, std::uint64_t announced_length) {
                                      status = answered;
                                      // Either progress callback may be left unset, and calling an
                                      // empty std::function throws, hence the test before each
                                      // call.
                                      if (status == 200 && progress.started)
                                          progress.started(announced_length);
                                  },
                                  [&](std::string_view piece) {
                                      // An error page is not the package; only its status is told.
                                      if (status != 200)
                                          return true;
                                      package.append(piece);
                                      if (progress.progressed)
                                          progress.progressed(piece.size());
                                      return true;
                                  }};
    auto const response = TRY(send_http_request(request));
    if (response.status != 200)
        return Error("the update download answered HTTP " + std::to_string(response.status));
    if (status != 200 && progress.started)
        progress.started(0); // an empty package: no piece ever came
    // The pieces were reported as progress before this point, but the package itself leaves the
    // function only after this check.
    TRY(verify_update_signature(package, offer.signature, key));
    return package;
}

Result<void> install_update(std::string_view package, std::filesystem::path const& install_dir) {
    // The working names lie in the parent folder of the installation because a rename cannot cross
    // file systems. For a folder "app" they are ".app.new-", ".app.old-" and ".app.package-" plus
    // one random suffix, which keeps them apart from the leftovers of an earlier run.
    auto const parent = install_dir.parent_path();
    std::string const name = install_dir.filename().string();
    std::string const suffix = random_hex(8);
    auto const unpacked = parent / ("." + name + ".new-" + suffix);
    auto const replaced = parent / ("." + name + ".old-" + suffix);
    auto const archive = parent / ("." + name + ".package-" + suffix + ".tar.gz");

    std::error_code error;
    if (!std::filesystem::create_directory(unpacked, error))
        return file_system_error(error).with_prefix("cannot make the update's folder: ");
    if (auto written = write_file_durably(archive, package); !written)
        return removed_with(written.error(), unpacked);
    platform::ProcessOptions unpack;
    unpack.program = "tar";
    // The archive holds the folder's contents without a top folder, so it is unpacked straight
    // into the new one. With --no-same-owner the files belong to the user running the update, even
    // when that is root.
    unpack.arguments = {"-xzf", archive.string(), "-C", unpacked.string(), "--no-same-owner"};
    unpack.stderr_mode = platform::Stdio::Pipe;
    auto const output = platform::run_captured(unpack, unpack_time_limit);
    // Removed before the outcome is looked at, so that neither a failed nor a successful unpacking
    // has to deal with the archive again.
    std::filesystem::remove(archive, error);
    if (!output)
        return removed_with(output.error().with_prefix("cannot unpack the update: "), unpacked);
    if (!output->status.success())
        return removed_with(Error("cannot unpack the update: " + output->stderr_text), unpacked);

    // The old folder has to move away first, since a rename cannot replace a directory that is not
    // empty. Until this succeeds, a failure only costs the unpacked folder.
    if (std::filesystem::rename(install_dir, replaced, error); error)
        return removed_with(file_system_error(error).with_prefix("cannot move the installed version aside: "),
                            unpacked);
    // Between the two renames nothing stands at the installed path. If the second one fails, the
    // old folder is moved back, and the error reported is that of the failed rename, not of the
    // restoring.
    if (std::filesystem::rename(unpacked, install_dir, error); error) {
        std::error_code restore_error;
        std::filesystem::rename(replaced, install_dir, restore_error);
        return removed_with(file_system_error(error).with_prefix("cannot put the update in place: "),
                            unpacked);
    }
    // The old version is no longer needed; what cannot go now is harmless beside the new one.
    std::filesystem::remove_all(replaced, error);
    return {};
}

} // namespace tamsu
