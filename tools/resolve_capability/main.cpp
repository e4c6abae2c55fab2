// Resolves the window capability through the permission files at build time and writes the
// grant table as C++ source. Usage: resolve_capability CAPABILITY OUTPUT MANIFEST...

#include "core/support/files.h"
#include "tools/resolve_capability/area_manifest.h"
#include "tools/resolve_capability/capability_file.h"
#include "tools/resolve_capability/grant_source.h"
#include "tools/resolve_capability/resolve.h"

#include <cstdio>
#include <filesystem>
#include <span>

namespace tamsu::resolver {

namespace {

template <typename Reader>
auto read_with(std::filesystem::path const& path, Reader reader) -> decltype(reader(std::string_view())) {
    auto text = read_file(path);
    if (!text)
        return text.error().with_prefix(path.string() + ": ");
    auto value = reader(*text);
    if (!value)
        return value.error().with_prefix(path.string() + ": ");
    return value;
}

Result<void> run(std::filesystem::path const& capability_path, std::filesystem::path const& output_path,
                 std::span<char* const> manifest_paths) {
    auto const capability = TRY(read_with(capability_path, read_capability_file));
    std::vector<AreaManifest> manifests;
    for (char const* manifest_path : manifest_paths)
        manifests.push_back(TRY(read_with(manifest_path, read_area_manifest)));
    std::string const source = render_grant_source(TRY(resolve_grants(capability, manifests)));

    // An unchanged table keeps its file time, so the build does not recompile it and relink.
    if (auto const existing = read_file(output_path); existing && *existing == source)
        return {};
    auto written = write_file_atomic(output_path, source);
    if (!written)
        return written.error().with_prefix(output_path.string() + ": ");
    return {};
}

} // namespace

} // namespace tamsu::resolver

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: resolve_capability CAPABILITY OUTPUT MANIFEST...\n");
        return 2;
    }
    auto const done = tamsu::resolver::run(argv[1], argv[2], std::span<char* const>(argv + 3, argv + argc));
    if (!done) {
        std::fprintf(stderr, "resolve_capability: %s\n", done.error().text().c_str());
        return 1;
    }
    return 0;
}
