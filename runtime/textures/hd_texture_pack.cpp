// CRC-named pack opening; see hd_texture_pack.h.
#include "textures/hd_texture_pack.h"

#include <string.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "config/psx_switches.h"
#include "platform/psx_dirs.h"
#include "textures/hd_texture_names.h"
#include "textures/pack_files.h"

namespace {

namespace fs = std::filesystem;
using texture_pack::copy_error;
using texture_pack::path_of;
using texture_pack::utf8_of;

// Direct entries of one kind in byte order; -1 when the folder cannot be read.
int list(const fs::path& dir, int kind, std::vector<std::string>& names) { return texture_pack::list(dir, kind, names); }

// Links are never followed: a pack cannot pull in files from outside.
bool plain_file(const fs::path& p)
{
    // symlink_status describes the link itself, so a link to a regular file is not a regular file
    // here. Errors and missing paths answer false.
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec));
}

bool plain_folder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

// The name is tested first, which spares the disk query for files that cannot be replacements.
bool numeric_png(const fs::path& p)
{
    uint32_t h, c;
    return hd_texture::parse_png_filename(p, h, c) && plain_file(p);
}

// suffix must already be lower case, since only name is lowered.
bool ends_with_lower(std::string name, const char* suffix)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    const size_t n = strlen(suffix);
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

// Accepts two layouts: a root that holds the key-named PNGs itself, or one with Hashes.ini beside
// a single "*-texture-replacements" folder. Failures are thrown as std::runtime_error. Texts are
// read before the PNGs so that each entry can take its text when it is created.
void open_pack(HdTexturePack& pack, const char* root_text)
{
    std::error_code ec;
    fs::path root = fs::absolute(path_of(root_text), ec);
    if (!ec) {
        root = root.lexically_normal();
        // After "packs/a/" is normalized its last component is empty, which would make parent_path
        // below give "packs/a" instead of "packs". A bare filesystem root has no relative part and
        // stays as it is.
        if (!root.has_filename() && root.has_relative_path())
            root = root.parent_path();
    }
    // status follows links, so the root itself may be a link; the files and folders picked below
    // it may not.
    if (ec || !fs::is_directory(fs::status(root, ec)))
        throw std::runtime_error("HD asset root is not a directory");

    std::vector<std::string> names;
    fs::path replacements, aliases;
    list(root, PSX_DIR_FILES, names); // an unreadable root lists nothing
    const bool own = std::any_of(names.begin(), names.end(),
                                 [&](const std::string& n) { return numeric_png(root / path_of(n)); });
    // One key-named PNG in the root is enough for this layout, and any subfolders are then
    // ignored. Hashes.ini is taken from the root first, then from its parent, and may be absent
    // from both.
    if (own) {
        replacements = root;
        aliases = plain_file(root / "Hashes.ini") ? root / "Hashes.ini" : root.parent_path() / "Hashes.ini";
    } else if (plain_file(root / "Hashes.ini")) {
        list(root, PSX_DIR_FOLDERS, names);
        std::vector<fs::path> found;
        for (const std::string& n : names)
            if (ends_with_lower(n, "-texture-replacements") && plain_folder(root / path_of(n)))
                found.push_back(root / path_of(n));
        // With none or several there is no single folder to take the images from, so the pack is
        // refused instead of picking one.
        if (found.size() != 1)
            throw std::runtime_error("pack root must contain exactly one *-texture-replacements directory");
        replacements = found[0];
        aliases = root / "Hashes.ini";
    } else {
        throw std::runtime_error("no numeric PNGs or Hashes.ini + replacement directory found");
    }

    pack.root = utf8_of(root);
    pack.replacement_dir = utf8_of(replacements.lexically_normal());
    std::unordered_map<uint64_t, std::string> texts;
    if (plain_file(aliases))
        hd_texture::parse_hashes_ini(aliases, texts);
    // Counts distinct keys with a text, including those for which no PNG exists.
    pack.alias_count = texts.size();

    if (list(replacements, PSX_DIR_FILES, names) < 0)
        throw std::runtime_error("failed to scan replacement directory");
    std::vector<fs::path> pngs;
    for (const std::string& n : names) {
        const fs::path p = replacements / path_of(n);
        if (numeric_png(p))
            pngs.push_back(p);
    }
    if (pngs.empty())
        throw std::runtime_error("replacement directory has no numeric PNGs");
    // The first path of a key supplies its entry, so sorting makes that choice independent of the
    // folder's listing order.
    std::sort(pngs.begin(), pngs.end());
    for (const fs::path& p : pngs) {
        uint32_t hash, clut;
        // The result needs no test because numeric_png already parsed the same name.
        hd_texture::parse_png_filename(p, hash, clut);
        ++pack.png_count;
        const uint64_t key = hd_texture::entry_key(hash, clut);
        const auto found = pack.entries.find(key);
        if (found != pack.entries.end()) {
            // Counts keys, not files: "1a-2.png", "01a-2.png" and "001a-2.png" add 3 to png_count
            // but 1 to duplicate_count. The entry stays in the map, marked, and a draw that
            // matches it gets the ambiguous answer.
            if (!found->second.duplicate) {
                found->second.duplicate = true;
                ++pack.duplicate_count;
            }
            continue;
        }
        const auto text = texts.find(key);
        pack.entries.emplace(key, HdTextureEntryRecord{hash, clut, utf8_of(p.lexically_normal()),
                                                       text == texts.end() ? std::string() : text->second, false});
        pack.texture_hashes.insert(hash);
    }

    // FNV-1a over the sorted keys, low byte first: the same set of keys
    // gives the same identity whatever the files' order or paths
    std::vector<uint64_t> keys;
    keys.reserve(pack.entries.size());
    for (const auto& [key, entry] : pack.entries)
        keys.push_back(key);
    // The hash depends on the order of its input, so the keys are sorted before they are fed in.
    std::sort(keys.begin(), keys.end());
    uint32_t h = 0x811C9DC5u;
    for (uint64_t key : keys)
        for (int b = 0; b < 8; ++b) {
            h ^= (uint8_t)(key >> (8 * b));
            h *= 0x01000193u;
        }
    // 0 is what hd_texture_pack_identity returns for a null pack, so a hash of 0 is moved to 1.
    pack.identity = h ? h : 1;
}

} // namespace

// Clears the error text and *out before anything can fail, so a caller never sees leftovers of an
// earlier call. An empty or null root falls back to the configured switch; only when that is empty
// too does the call fail as unset.
int hd_texture_pack_create(const char* root, HdTexturePack** out, char* error, size_t error_size)
{
    copy_error("", error, error_size);
    if (!out) {
        copy_error("out_pack is null", error, error_size);
        return 0;
    }
    *out = nullptr;
    if (!root || !*root)
        root = psx_switch_text(PSX_SW_KELVANITE_HD_TEXTURE_ROOT);
    if (!root || !*root) {
        copy_error("HD asset root is unset (KELVANITE_HD_TEXTURE_ROOT)", error, error_size);
        return 0;
    }
    return texture_pack::create_pack(root, out, open_pack, error, error_size);
}

// Ends the life of the path and text pointers that earlier matches handed out, as they point into
// the pack's entries. Null is allowed.
void hd_texture_pack_destroy(HdTexturePack* pack) { delete pack; }

uint32_t hd_texture_pack_identity(const HdTexturePack* pack) { return pack ? pack->identity : 0; }
