// embed_frontend <dist folder> <output folder>: packs the front end's build output into
// frontend_assets.bin, frontend_assets.S and frontend_assets.cpp for the executable to link.

#include "core/support/files.h"
#include "core/web_assets/asset_packing.h"
#include "tools/embed_frontend/generated_sources.h"

#include <cstdio>
#include <filesystem>

namespace {

// Ninja compares times, so an output left untouched keeps what depends on it from being rebuilt.
tamsu::Result<void> write_if_changed(std::filesystem::path const& path, std::string const& content) {
    auto const existing = tamsu::read_file(path);
    if (existing && *existing == content)
        return {};
    auto written = tamsu::write_file_atomic(path, content);
    if (!written)
        return written.error().with_prefix("cannot write " + path.string() + ": ");
    return {};
}

tamsu::Result<void> embed(std::filesystem::path const& dist, std::filesystem::path const& output) {
    tamsu::PackedFrontend packed;
    if (std::filesystem::is_directory(dist))
        packed = TRY(tamsu::pack_frontend_folder(dist));
    if (packed.files.empty())
        std::fprintf(stderr,
                     "embed_frontend: warning: %s is missing or empty; the program will serve no front end\n",
                     dist.c_str());

    std::filesystem::path const blob_file = output / "frontend_assets.bin";
    TRY(write_if_changed(blob_file, tamsu::embedded_blob(packed)));
    TRY(write_if_changed(output / "frontend_assets.S", tamsu::embedded_blob_assembler(blob_file)));
    TRY(write_if_changed(output / "frontend_assets.cpp", tamsu::embedded_table_source(packed)));
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: embed_frontend <dist folder> <output folder>\n");
        return 2;
    }
    auto const embedded = embed(argv[1], argv[2]);
    if (!embedded) {
        std::fprintf(stderr, "embed_frontend: %s\n", embedded.error().text().c_str());
        return 1;
    }
    return 0;
}
