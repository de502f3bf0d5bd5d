// Pack opening and the accessors; see duck_texture_pack.h.
#include "textures/duck_texture_pack.h"

#include <string.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/psx_clock.h"
#include "platform/psx_dirs.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/duck_texture_worker.h"
#include "textures/pack_files.h"

namespace {

namespace fs = std::filesystem;
using texture_pack::copy_error;
using texture_pack::path_of;
using texture_pack::utf8_of;

// Counts files and folders together over the whole tree, whether or not they turn out to be
// replacements.
constexpr size_t kMaxScanned = 1048576;
constexpr size_t kMaxCandidates = 262144;
constexpr int kMaxDepth = 16;

// rfind with position 0 can match only at the start, so the rest of the string is not searched.
bool has_prefix(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Shared by every level of the recursion, so the limits apply to the whole tree and not to each
// folder.
struct Scan {
    DuckTexturePack& pack;
    std::vector<fs::path> candidates;
    size_t scanned = 0;
};

// Entries of one folder in byte order of their names; false when the folder
// cannot be read.
bool list(const fs::path& dir, int kind, std::vector<std::string>& names)
{
    return texture_pack::list(dir, kind, names) >= 0;
}

// Collects candidate paths depth first without parsing them. An unreadable top folder or an
// exceeded limit ends the scan with an exception.
void walk(Scan& scan, const fs::path& dir, int depth)
{
    std::vector<std::string> files, folders;
    const bool readable = list(dir, PSX_DIR_FILES, files) && list(dir, PSX_DIR_FOLDERS, folders);
    if (!readable) {
        if (depth == 0)
            throw std::runtime_error("cannot scan replacement directory: the folder cannot be read");
        return; // a subfolder we may not open is passed over
    }
    // Runs for each listed name before any filter, so unrelated files use up the scan limit too.
    auto count = [&] {
        if (++scan.scanned > kMaxScanned)
            throw std::runtime_error("texture replacement directory scan limit exceeded");
        if (depth >= kMaxDepth)
            duck_texture::note(scan.pack, "replacement nesting exceeds 16 levels");
    };
    // Receives status errors so they do not throw; an entry whose status cannot be read fails the
    // type test and is skipped.
    std::error_code ec;
    for (const std::string& name : files) {
        count();
        const fs::path p = dir / path_of(name);
        // a link could pull in a file from outside the pack
        if (!fs::is_regular_file(fs::symlink_status(p, ec)))
            continue;
        // Files with other names are passed over silently. vram-write- names are let through
        // although the parser knows no such kind, so they end up in the notes as unsupported.
        if (!has_prefix(name, "texupload-") && !has_prefix(name, "texpage-") && !has_prefix(name, "vram-write-"))
            continue;
        if (!duck_texture::image_extension(name)) {
            duck_texture::note(scan.pack, "unsupported replacement image format");
            continue;
        }
        if (scan.candidates.size() >= kMaxCandidates)
            throw std::runtime_error("texture replacement file limit (262144) exceeded");
        scan.candidates.push_back(p);
    }
    for (const std::string& name : folders) {
        count();
        const fs::path p = dir / path_of(name);
        // Files in a folder 16 levels down are still collected, but its subfolders are not
        // entered. Linked folders are skipped, which also keeps a link cycle from being followed.
        if (depth >= kMaxDepth || !fs::is_directory(fs::symlink_status(p, ec)))
            continue;
        walk(scan, p, depth + 1);
    }
}

// Settles the folder paths first, then scans, then reads the configuration. Failures are reported
// by throwing.
void open_pack(DuckTexturePack& pack, const char* root_text)
{
    std::error_code ec;
    fs::path root = fs::absolute(path_of(root_text), ec);
    if (ec)
        throw std::runtime_error("texture pack root is not a directory");
    root = root.lexically_normal();
    // A path such as packs/game/ has an empty file name after normalising, and its parent is
    // packs/game. The second test leaves a bare filesystem root as it is.
    if (!root.has_filename() && root.has_relative_path())
        root = root.parent_path(); // a trailing separator
    // A root that does not exist yet is accepted; only an existing non-directory is refused.
    const fs::file_status root_status = fs::status(root, ec);
    if (fs::exists(root_status) && !fs::is_directory(root_status))
        throw std::runtime_error("texture pack root is not a directory");

    // Only this copy is lower-cased, for the comparison; the stored paths keep the spelling on
    // disk.
    std::string last = utf8_of(root.filename());
    std::transform(last.begin(), last.end(), last.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; });
    bool derived = true;
    // Either folder may be named: game gives game/replacements, and game/replacements makes game
    // the root. Both put the dumps in game/dumps.
    if (last == "replacements") {
        pack.replacements_dir = root;
        root = root.parent_path();
        derived = false;
    } else {
        pack.replacements_dir = root / "replacements";
    }
    pack.root = utf8_of(root);
    pack.dumps_dir = root / "dumps";

    // a "replacements" link inside the pack is not followed; one named as
    // the root is the user's own choice
    const fs::file_status rep = derived ? fs::symlink_status(pack.replacements_dir, ec)
                                        : fs::status(pack.replacements_dir, ec);
    // An absent replacements folder is not an error; the pack opens with nothing scanned.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw std::runtime_error("cannot inspect replacement directory: " + ec.message());
    if (fs::is_directory(rep)) {
        Scan scan{pack, {}, 0};
        walk(scan, pack.replacements_dir, 0);
        // The walk yields a folder's files before those of its subfolders, so the paths are sorted
        // to add entries in plain path order.
        std::sort(scan.candidates.begin(), scan.candidates.end());
        for (const fs::path& p : scan.candidates) {
            DuckTextureKey key;
            // Only the file name is parsed; the subfolder a file sits in has no effect on its key.
            if (duck_texture_parse_name(utf8_of(p.filename()).c_str(), &key))
                duck_texture::add_entry(pack, key, p);
            else
                duck_texture::note(pack, "invalid or unsupported replacement filename");
        }
    }
    duck_texture::read_config(pack);
    // Copied after read_config, so that a budget set there reaches the worker.
    pack.worker.budget = pack.decode_budget;
    // The first checkpoint falls due one second from now, in nanoseconds.
    pack.track.next_checkpoint_ns = psx_host_time_ns() + 1000000000ull;
}

} // namespace

int duck_texture_pack_create(const char* root, DuckTexturePack** out, char* error, size_t error_size)
{
    // Cleared before the arguments are checked, so the early return leaves a null handle.
    if (out)
        *out = nullptr;
    if (!out || !root || !*root) {
        copy_error("texture pack root is unset", error, error_size);
        return 0;
    }
    return texture_pack::create_pack(root, out, open_pack, error, error_size);
}

void duck_texture_pack_destroy(DuckTexturePack* pack)
{
    if (!pack)
        return;
    // Must come before the delete, while the tracked state and the worker still exist.
    duck_texture_pack_flush_dumps(pack, nullptr, 0);
    delete pack; // the worker stops after writing what is still queued
}

// The root and notes pointers refer to strings inside the pack. The notes text is rebuilt by each
// call, so a caller must copy it to keep it past the next one or past the pack's destruction.
void duck_texture_pack_get_info(DuckTexturePack* pack, DuckTexturePackInfo* info)
{
    if (!info)
        return;
    *info = DuckTexturePackInfo{};
    if (!pack)
        return;
    pack->info_text = pack->notes;
    if (!pack->track.error.empty())
        pack->info_text += "; " + pack->track.error;
    {
        duck_texture::Worker& w = pack->worker;
        // The worker's counters and error text are read under its mutex, held for this block only,
        // so they form one consistent snapshot.
        std::lock_guard<std::mutex> lock(w.mutex);
        info->images_decoded = w.images_decoded;
        info->images_evicted = w.images_evicted;
        info->decoded_bytes = w.decoded_bytes;
        info->dumps_queued = w.dumps_queued;
        if (!w.error.empty())
            pack->info_text += "; " + w.error;
    }
    for (const duck_texture::SourceRef& s : pack->track.sources) {
        // Counts only sources that this pack owns, that are dirty and that hold at least one
        // record.
        if (s->owner != pack || !s->dirty || s->records.empty())
            continue;
        ++info->dirty_sources;
        info->palette_records += s->records.size();
    }
    info->snapshot_bytes = pack->track.snapshot_bytes;
    info->root = pack->root.c_str();
    // Taken after the last append, since growing the string can move its buffer.
    info->notes = pack->info_text.c_str();
    info->replacements = pack->entries.size();
    info->ambiguous = pack->ambiguous_count;
    info->ignored = pack->notes_count;
}

// A null pack gives a zero-filled config, so the caller never reads leftover values.
void duck_texture_pack_get_config(const DuckTexturePack* pack, DuckTexturePackConfig* config)
{
    if (!config)
        return;
    if (pack)
        *config = pack->config;
    else
        memset((void*)config, 0, sizeof *config);
}

int duck_texture_pack_linear_filter(const DuckTexturePack* pack)
{
    return pack && pack->config.replacement_scale_linear_filter ? 1 : 0;
}

uint64_t duck_texture_pack_revision(const DuckTexturePack* pack) { return pack ? pack->revision : 0; }
