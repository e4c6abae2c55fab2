/*
 * Maps a path to a MIME type and a flag that says whether the content is text. file_extension cuts
 * the extension out in its original letter case; mime_for_extension then folds the case and
 * searches one constant table. A name without a usable extension gives an empty string, which no
 * row holds, so it ends at the default type like an unlisted one. The returned type is a view of a
 * string literal and stays valid for the whole run.
 */
#include "core/workspace/mime_table.h"

#include "core/support/utf8.h"

#include <algorithm>
#include <array>

namespace tamsu {

namespace {

struct MimeRow {
    std::string_view extension;
    MimeType mime;
};

// Types that more than one row uses are spelled once here, so rows of the same format cannot drift
// apart.
constexpr std::string_view json = "application/json";
constexpr std::string_view cif = "chemical/x-cif";
constexpr std::string_view smiles = "chemical/x-daylight-smiles";
constexpr std::string_view molfile = "chemical/x-mdl-molfile";
constexpr std::string_view csv = "text/csv";
constexpr std::string_view html = "text/html";
constexpr std::string_view plain = "text/plain";
constexpr std::string_view yaml = "text/yaml";
constexpr std::string_view fits = "application/fits";
constexpr std::string_view jpeg = "image/jpeg";
constexpr std::string_view mp4 = "video/mp4";

// Keys must be in small letters and without a dot, because the lookup folds only the text it is
// given. The first matching row wins, so a second row with the same key would have no effect. The
// flag is set per row and not derived from the type: svg is an image type yet counts as text.
constexpr auto mime_rows = std::to_array<MimeRow>({
    {"json", {json, true}},
    {"phase", {json, true}},
    {"qcode", {json, true}},
    {"ipynb", {"application/x-ipynb+json", true}},
    {"cif", {cif, true}},
    {"mcif", {cif, true}},
    {"mmcif", {cif, true}},
    {"cube", {"chemical/x-cube", true}},
    {"smi", {smiles, true}},
    {"smiles", {smiles, true}},
    {"mol", {molfile, true}},
    {"sdf", {molfile, true}},
    {"mol2", {"chemical/x-mol2", true}},
    {"pdb", {"chemical/x-pdb", true}},
    {"pqr", {"chemical/x-pqr", true}},
    {"xyz", {"chemical/x-xyz", true}},
    {"svg", {"image/svg+xml", true}},
    {"anom", {csv, true}},
    {"csv", {csv, true}},
    {"htm", {html, true}},
    {"html", {html, true}},
    {"md", {"text/markdown", true}},
    {"bdg", {plain, true}},
    {"bed", {plain, true}},
    {"bedgraph", {plain, true}},
    {"gff", {plain, true}},
    {"gff3", {plain, true}},
    {"gtf", {plain, true}},
    {"js", {plain, true}},
    {"log", {plain, true}},
    {"sh", {plain, true}},
    {"toml", {plain, true}},
    {"ts", {plain, true}},
    {"txt", {plain, true}},
    {"vcf", {plain, true}},
    {"tsv", {"text/tab-separated-values", true}},
    {"py", {"text/x-python", true}},
    {"r", {"text/x-r", true}},
    {"tex", {"text/x-tex", true}},
    {"yaml", {yaml, true}},
    {"yml", {yaml, true}},
    {"fit", {fits, false}},
    {"fits", {fits, false}},
    {"fts", {fits, false}},
    {"pdf", {"application/pdf", false}},
    {"docx", {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", false}},
    {"xlsx", {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", false}},
    {"pptx", {"application/vnd.openxmlformats-officedocument.presentationml.presentation", false}},
    {"gif", {"image/gif", false}},
    {"jpeg", {jpeg, false}},
    {"jpg", {jpeg, false}},
    {"png", {"image/png", false}},
    {"webp", {"image/webp", false}},
    // glTF is JSON, yet viewers want its bytes.
    {"gltf", {"model/gltf+json", false}},
    {"glb", {"model/gltf-binary", false}},
    {"obj", {"model/obj", false}},
    {"ply", {"model/ply", false}},
    {"stl", {"model/stl", false}},
    {"m4v", {mp4, false}},
    {"mp4", {mp4, false}},
    {"ogv", {"video/ogg", false}},
    {"mov", {"video/quicktime", false}},
    {"webm", {"video/webm", false}},
});

} // namespace

MimeType mime_for_extension(std::string_view extension) {
    std::string lowered(extension);
    // Only A to Z are folded, whatever the locale, so "PDF" finds "pdf" and the bytes of other
    // UTF-8 characters pass unchanged.
    std::ranges::transform(lowered, lowered.begin(), [](char character) {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    });
    auto const row = std::ranges::find(mime_rows, std::string_view(lowered), &MimeRow::extension);
    if (row == mime_rows.end())
        return {default_mime_type, false};
    return row->mime;
}

std::string file_extension(std::filesystem::path const& path) {
    std::string const name = path.filename().native();
    std::size_t const dot = name.rfind('.');
    // ".." needs its own test, since its last dot is at index 1; "." and ".bashrc" are caught by
    // index 0. "a.tar.gz" gives "gz", and "a." gives an empty text because substr accepts a start
    // equal to the length.
    if (name == ".." || dot == std::string::npos || dot == 0)
        return "";
    std::string extension = name.substr(dot + 1);
    return is_valid_utf8(extension) ? extension : "";
}

} // namespace tamsu
