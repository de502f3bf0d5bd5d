// config.yaml's line rules, options and aliases; see duck_texture_config.h.
#include "textures/duck_texture_config.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "textures/duck_texture_pack_record.h"

namespace duck_texture {

namespace {

// Reads config.yaml line by line as a small subset of YAML: read_config loads the text,
// apply_config_text splits it into keys and values, and option or alias applies each pair to the
// pack. A bad line is recorded with note and the scan goes on, so one mistake does not cost the
// other settings. Indented lines are accepted only under Aliases. An alias never replaces an entry
// the pack already has, so the pack's own files must be entered before the config is applied if
// they are to win.
constexpr uint64_t kMaxFile = 1u << 20;
constexpr size_t kMaxLine = 4096;
constexpr uint64_t kMiB = 1u << 20;

std::string_view trim(std::string_view s)
{
    const char* blanks = " \t\r\n";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string_view::npos)
        return {};
    const size_t b = s.find_last_not_of(blanks);
    return s.substr(a, b - a + 1);
}

std::string_view unquote(std::string_view s)
{
    s = trim(s);
    // Text inside matching quotes is returned as it stands, without escapes or comment removal, so
    // a quoted value may contain " #".
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    // A comment needs a space before the hash: "4 # most" gives "4", while "a#b" stays whole.
    const size_t comment = s.find(" #");
    if (comment != std::string_view::npos)
        s = trim(s.substr(0, comment));
    return s;
}

// Pairs a key with a pointer to member, so one loop in option serves all 16-bit settings and a new
// one needs only a table row.
struct Option16 {
    const char* key;
    uint16_t DuckTexturePackConfig::*field;
};
const Option16 kOptions16[] = {
    {"MaxVRAMWriteSplits", &DuckTexturePackConfig::max_vram_write_splits},
    {"MaxVRAMWriteCoalesceWidth", &DuckTexturePackConfig::max_vram_write_coalesce_width},
    {"MaxVRAMWriteCoalesceHeight", &DuckTexturePackConfig::max_vram_write_coalesce_height},
    {"DumpTextureWidthThreshold", &DuckTexturePackConfig::dump_texture_width_threshold},
    {"DumpTextureHeightThreshold", &DuckTexturePackConfig::dump_texture_height_threshold},
    {"DumpVRAMWriteWidthThreshold", &DuckTexturePackConfig::dump_vram_write_width_threshold},
    {"DumpVRAMWriteHeightThreshold", &DuckTexturePackConfig::dump_vram_write_height_threshold},
};

// The same pairing for the on/off settings, whose values go through boolean instead of number.
struct OptionBool {
    const char* key;
    bool DuckTexturePackConfig::*field;
};
const OptionBool kOptionsBool[] = {
    {"DumpTexturePages", &DuckTexturePackConfig::dump_texture_pages},
    {"DumpFullTexturePages", &DuckTexturePackConfig::dump_full_texture_pages},
    {"DumpTextureForceAlphaChannel", &DuckTexturePackConfig::dump_texture_force_alpha_channel},
    {"DumpVRAMWriteForceAlphaChannel", &DuckTexturePackConfig::dump_vram_write_force_alpha_channel},
    {"DumpC16Textures", &DuckTexturePackConfig::dump_c16_textures},
    {"ReducePaletteRange", &DuckTexturePackConfig::reduce_palette_range},
    {"ConvertCopiesToWrites", &DuckTexturePackConfig::convert_copies_to_writes},
    {"ReplacementScaleLinearFilter", &DuckTexturePackConfig::replacement_scale_linear_filter},
};

// Accepts true/false, 1/0, yes/no and on/off in any ASCII case. An unknown word returns false and
// leaves out alone, so the setting keeps its earlier value.
bool boolean(std::string_view value, bool& out)
{
    std::string v(value);
    for (char& c : v)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    if (v == "true" || v == "1" || v == "yes" || v == "on")
        out = true;
    else if (v == "false" || v == "0" || v == "no" || v == "off")
        out = false;
    else
        return false;
    return true;
}

void option(DuckTexturePack& pack, std::string_view key, std::string_view value)
{
    for (const Option16& o : kOptions16) {
        // Keys must match exactly, including case.
        if (key != o.key)
            continue;
        if (!number(value, pack.config.*o.field, 10))
            note(pack, "invalid config.yaml integer: " + std::string(key));
        // Returns for a bad value too, so a known key is not reported a second time as
        // unsupported.
        return;
    }
    for (const OptionBool& o : kOptionsBool) {
        if (key != o.key)
            continue;
        if (!boolean(value, pack.config.*o.field))
            note(pack, "invalid config.yaml boolean: " + std::string(key));
        return;
    }
    uint64_t* limit = nullptr;
    // These defaults suit the two memory limits, given in MiB and capped at 64 MiB; the entry
    // count replaces both.
    uint64_t unit = kMiB, cap = 64 * kMiB;
    if (key == "MaxHashCacheEntries") {
        limit = &pack.hash_cache_limit;
        unit = 1;
        cap = 4096;
    } else if (key == "MaxHashCacheVRAMUsageMB") {
        limit = &pack.snapshot_budget;
    } else if (key == "MaxReplacementCacheVRAMUsage") {
        limit = &pack.decode_budget;
    }
    if (!limit) {
        note(pack, "unsupported config.yaml option: " + std::string(key));
        return;
    }
    // 32 bits wide, so the product with the unit below cannot overflow 64 bits. Values over the
    // cap are lowered without a note: 100 for a memory limit gives 64 MiB, 5000 entries give 4096.
    uint32_t v;
    if (!number(value, v, 10)) {
        note(pack, "invalid config.yaml cache limit: " + std::string(key));
        return;
    }
    *limit = (uint64_t)v * unit < cap ? (uint64_t)v * unit : cap;
}

// A path that stays inside the replacements folder and names an image.
// Drives and backslashes are refused on every host, so a pack means the
// same on all of them.
bool confined_image_path(std::string_view value)
{
    if (value.empty() || value.front() == '/' || value.front() == '\\')
        return false;
    // Refuses "C:x.png" as well as "C:/x.png", since a drive prefix needs no separator after it.
    if (value.size() >= 2 && value[1] == ':')
        return false;
    size_t start = 0;
    for (;;) {
        const size_t sep = value.find_first_of("/\\", start);
        const std::string_view part = value.substr(start, sep == std::string_view::npos ? sep : sep - start);
        // Compares whole components, so "a/../b.png" is refused while "a..b.png" is an ordinary
        // name.
        if (part == "..")
            return false;
        if (sep == std::string_view::npos)
            break;
        start = sep + 1;
    }
    // The text is handed over as UTF-8; built from plain char it would be read in the system code
    // page on Windows.
    const std::filesystem::path p(std::u8string(reinterpret_cast<const char8_t*>(value.data()), value.size()));
    // Asks the host's own path rules too, because appending a rooted path to a folder would
    // replace the folder.
    if (p.has_root_name() || p.has_root_directory())
        return false;
    return image_extension(value);
}

void alias(DuckTexturePack& pack, std::string_view key, std::string_view value)
{
    DuckTextureKey k;
    const std::string name(key);
    // The key has to parse as a texture name, because the entry is stored under the parsed key and
    // not under this text.
    if (!duck_texture_parse_name(name.c_str(), &k)) {
        note(pack, "invalid alias key");
        return;
    }
    if (!confined_image_path(value)) {
        note(pack, "unsupported alias path");
        return;
    }
    std::filesystem::path target = pack.replacements_dir;
    for (size_t start = 0;;) { // one component at a time: backslashes are separators too
        const size_t sep = value.find_first_of("/\\", start);
        const std::string_view part = value.substr(start, sep == std::string_view::npos ? sep : sep - start);
        // Empty and "." components are dropped: "a//./b.png" becomes a/b.png below the
        // replacements folder.
        if (!part.empty() && part != ".")
            target /= std::u8string(reinterpret_cast<const char8_t*>(part.data()), part.size());
        if (sep == std::string_view::npos)
            break;
        start = sep + 1;
    }
    // a link is not followed: it could reach outside the pack
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(target, ec))) {
        note(pack, "alias target missing");
        return;
    }
    if (find_entry(pack, stem(k)))
        return; // a file or an earlier alias holds the name already
    add_entry(pack, k, target);
}

} // namespace

void apply_config_text(DuckTexturePack& pack, std::string_view text)
{
    bool in_aliases = false;
    size_t pos = 0;
    // The position is shared with the alias blocks below, which take their second line through the
    // same function. A last line without a newline is still delivered.
    auto next_line = [&](std::string_view& line) {
        if (pos >= text.size())
            return false;
        const size_t nl = text.find('\n', pos);
        const size_t end = nl == std::string_view::npos ? text.size() : nl;
        line = text.substr(pos, end - pos);
        pos = end + 1;
        return true;
    };
    std::string_view raw;
    while (next_line(raw)) {
        const std::string_view line = trim(raw);
        // Blank and comment lines are skipped before in_aliases is touched, so they may stand
        // inside the alias list without ending it.
        if (line.empty() || line.front() == '#')
            continue;
        if (raw.size() > kMaxLine) {
            note(pack, "oversized config.yaml line");
            continue;
        }
        // Splits at the first colon, so a value may contain further ones.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            note(pack, "unsupported config.yaml syntax");
            continue;
        }
        const std::string_view key = unquote(line.substr(0, colon));
        std::string_view value = unquote(line.substr(colon + 1));
        // Judged on the untrimmed line; one leading blank is enough, and deeper levels are not
        // told apart.
        const bool nested = raw.front() == ' ' || raw.front() == '\t';
        if (nested) {
            if (!in_aliases) {
                note(pack, "unsupported nested config.yaml option: " + std::string(key));
                continue;
            }
            // The block markers announce that the path stands on the next line, which suits long
            // names.
            if (value == "|" || value == "|-" || value == ">" || value == ">-") {
                std::string_view more;
                // Text must begin at least four blanks in: two spaces are refused, four pass. Just
                // one line is taken as the block's content, and it is used up even when refused. A
                // line of blanks passes here but becomes an empty path, which alias rejects.
                if (!next_line(more) || more.find_first_not_of(" \t") <= 3) {
                    note(pack, "unsupported alias block");
                    continue;
                }
                value = trim(more);
            }
            alias(pack, key, value);
            continue;
        }
        // Opens the list; anything after the colon on this line is ignored.
        if (key == "Aliases") {
            in_aliases = true;
            continue;
        }
        // Any other top-level key closes the alias list, so indented lines after it are reported
        // as unsupported.
        in_aliases = false;
        option(pack, key, value);
    }
}

void read_config(DuckTexturePack& pack)
{
    const std::filesystem::path file = std::filesystem::path(std::u8string(
                                           reinterpret_cast<const char8_t*>(pack.root.data()), pack.root.size())) /
                                       "config.yaml";
    std::error_code ec;
    // Examines the name itself and not what a link points to, which the link test below depends
    // on.
    const std::filesystem::file_status st = std::filesystem::symlink_status(file, ec);
    // missing, unknown, or a link that could lead outside the pack
    if (ec || !std::filesystem::exists(st) || std::filesystem::is_symlink(st))
        return;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // A file of exactly 1 MiB is still read; the limit bounds the allocation below.
    if (ec || size > kMaxFile) {
        note(pack, "config.yaml exceeds 1 MiB");
        return;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return;
    std::string text;
    text.resize((size_t)size);
    in.read(text.data(), (std::streamsize)text.size());
    // Cut to what was really read, so a file that shrank after the size query leaves no tail of
    // zero bytes to parse.
    text.resize((size_t)in.gcount());
    apply_config_text(pack, text);
}

} // namespace duck_texture
