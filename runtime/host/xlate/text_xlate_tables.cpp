// Reading translation table files into the tables of one language.
#include "host/xlate/text_xlate_tables.h"

#include <cstring>

#include "config/config_toml.h"
#include "config/host_paths.h"
#include "host/xlate/text_xlate_sjis.h"
#include "platform/psx_dirs.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The pointer leads into the parsed document and is valid only while that document lives
// unchanged.
const toml::value *member(const toml::value &table, const std::string &key) {
    if (!table.is_table()) return nullptr;
    const auto &t = table.as_table();
    const auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second;
}

// A key of another type than expected counts as absent.
const std::string *string_of(const toml::value &table, const std::string &key) {
    const toml::value *v = member(table, key);
    return v && v->is_string() ? &v->as_string().str : nullptr;
}

bool integer_of(const toml::value &table, const std::string &key, int64_t &out) {
    const toml::value *v = member(table, key);
    if (!v || !v->is_integer()) return false;
    // Written only on success, so callers set a default first and may ignore the result, as the
    // width and rectangle reads do.
    out = v->as_integer();
    return true;
}

const toml::array *array_of(const toml::value &doc, const char *key) {
    const toml::value *v = member(doc, key);
    return v && v->is_array() ? &v->as_array() : nullptr;
}

// The language's text, else the English one when the language has no key.
const std::string *chosen_text(const toml::value &e, const std::string &lang, const char *suffix) {
    // With "fr" and "_hex" this tries "fr_hex", then "en_hex". A key that is present but empty
    // counts as found, so it does not fall back to English.
    if (const std::string *s = string_of(e, lang + suffix)) return s;
    return string_of(e, std::string("en") + suffix);
}

// A missing or unknown "term" means a NUL terminator.
uint8_t term_of(const toml::value &e) {
    const std::string *t = string_of(e, "term");
    if (!t) return XLATE_TERM_NUL;
    if (*t == "ffff" || *t == "FFFF") return XLATE_TERM_FFFF;
    if (*t == "none") return XLATE_TERM_NONE;
    return XLATE_TERM_NUL;
}

void add_entries(const toml::array &list, const std::string &lang, XlateTables &t) {
    for (const toml::value &e : list) {
        const std::string *hex = string_of(e, "src_hex");
        if (!hex) continue;
        std::vector<uint8_t> bytes = hex_to_bytes(*hex);
        // Malformed hex also arrives here as an empty vector, so one test covers both cases.
        if (bytes.empty()) continue;
        const std::string *text = chosen_text(e, lang, "");
        if (!text || text->empty()) continue;
        const uint8_t term = term_of(e);
        int64_t ram = 0;
        // An absent or zero address leaves the entry in the hash table alone. The bytes are copied
        // rather than moved because the hash below still needs them.
        if (integer_of(e, "ram_addr", ram) && uint32_t(ram) != 0)
            t.msg_inplace.push_back({uint32_t(ram), bytes, *text, term, false});
        // Assignment replaces an earlier entry with the same bytes, so the later one wins.
        t.table[sj_record_hash(bytes.data(), bytes.size())] = {*text, term};
        ++t.entries_loaded;
    }
}

void add_glyph_labels(const toml::array &list, const std::string &lang, XlateTables &t) {
    for (const toml::value &e : list) {
        int64_t addr = 0;
        const std::string *hex = string_of(e, "src_hex");
        if (!hex || !integer_of(e, "addr", addr)) continue;
        std::vector<uint8_t> bytes = hex_to_bytes(*hex);
        const std::string *text = chosen_text(e, lang, "");
        if (bytes.empty() || !text || text->empty()) continue;
        // Without a "width" key the label is as wide as its source bytes.
        int64_t width = int64_t(bytes.size());
        integer_of(e, "width", width);
        const uint32_t w = uint32_t(width);
        // The width may exceed the source but not fall short of it: 4 source bytes with width 8
        // are taken, with width 2 they are dropped.
        if (uint32_t(addr) != 0 && w != 0 && w >= bytes.size())
            t.glyph_labels.push_back({uint32_t(addr), w, std::move(bytes), *text, false});
    }
}

void add_vram_patches(const toml::array &list, const std::string &lang, XlateTables &t) {
    for (const toml::value &e : list) {
        const std::string *hex = string_of(e, "src_hex");
        if (!hex) continue;
        // The defaults fail the range check, so a patch lacking any of the four keys is skipped.
        int64_t x = -1, y = -1, w = 0, h = 0;
        integer_of(e, "x", x);
        integer_of(e, "y", y);
        integer_of(e, "w", w);
        integer_of(e, "h", h);
        // The rectangle must lie within 1024 by 512: x 1000 with w 24 just fits, w 25 does not.
        // Passing this also bounds the product below to 524288.
        if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > 1024 || y + h > 512) continue;
        std::vector<uint16_t> src = hex_to_halfwords(*hex);
        const std::string *dst_hex = chosen_text(e, lang, "_hex");
        // A missing replacement becomes an empty list, which the size test rejects because n is at
        // least 1.
        std::vector<uint16_t> dst = dst_hex ? hex_to_halfwords(*dst_hex) : std::vector<uint16_t>();
        const size_t n = size_t(w * h);
        if (src.size() != n || dst.size() != n) continue;
        t.vram_patches.push_back({int32_t(x), int32_t(y), int32_t(w), int32_t(h), std::move(src), std::move(dst), 0});
    }
}

void add_msg_seps(const toml::array &list, XlateTables &t) {
    for (const toml::value &e : list) {
        int64_t addr = 0;
        // Separators carry no text, so the language plays no part in reading them.
        if (integer_of(e, "addr", addr) && uint32_t(addr) != 0) t.msg_seps.push_back({uint32_t(addr), false});
    }
}

// Carries the loader's arguments through the directory walk's untyped user pointer. It borrows all
// three, so it must not outlive the call in xlate_tables_load_dir.
struct DirLoad {
    const std::string *dir, *lang;
    XlateTables *t;
};

int load_one(void *user, const char *name) {
    DirLoad &d = *static_cast<DirLoad *>(user);
    const size_t n = std::strlen(name);
    // The length test keeps the suffix pointer inside the name and rejects a bare ".toml". The
    // comparison is case-sensitive.
    if (n <= 5 || std::strcmp(name + n - 5, ".toml") != 0) return 0;
    toml::value doc;
    try {
        doc = KelvaniteV4::parse_toml_file(KelvaniteV4::path_from_utf8(*d.dir) / KelvaniteV4::path_from_utf8(name));
    } catch (const std::exception &) {
        return 0; // not a table file: skipped, not counted
    }
    // Counted once parsing succeeds, even if the file adds no entry.
    ++d.t->files;
    xlate_tables_add(doc, *d.lang, *d.t);
    return 0;
}

} // namespace

std::vector<uint8_t> hex_to_bytes(std::string_view hex) {
    std::vector<uint8_t> out;
    out.reserve(hex.size() / 2);
    // The whole string is checked before decoding, including the odd digit that is later ignored:
    // "414" gives 41, but "41x" gives nothing.
    for (size_t i = 0; i < hex.size(); ++i)
        if (hex_digit(hex[i]) < 0) return {};
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t((hex_digit(hex[i]) << 4) | hex_digit(hex[i + 1])));
    return out;
}

std::vector<uint16_t> hex_to_halfwords(std::string_view hex) {
    const std::vector<uint8_t> bytes = hex_to_bytes(hex);
    if (bytes.empty() || (bytes.size() & 1)) return {};
    std::vector<uint16_t> out(bytes.size() / 2);
    // The first byte is the low half: "12345678" gives 0x3412 and 0x7856.
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

bool xlate_language_passive(const std::string &lang) { return lang.empty() || lang == "jp" || lang == "off"; }

void xlate_tables_add(const toml::value &doc, const std::string &lang, XlateTables &t) {
    if (const toml::array *a = array_of(doc, "entry")) add_entries(*a, lang, t);
    // Entries are read for every language; labels, VRAM patches and separators are left out for a
    // passive one.
    if (xlate_language_passive(lang)) return;
    if (const toml::array *a = array_of(doc, "glyph_label")) add_glyph_labels(*a, lang, t);
    if (const toml::array *a = array_of(doc, "vram_patch")) add_vram_patches(*a, lang, t);
    if (const toml::array *a = array_of(doc, "msg_sep")) add_msg_seps(*a, t);
}

void xlate_tables_load_dir(const std::string &dir, const std::string &lang, XlateTables &t) {
    // Starting from a fresh value clears the patched and done flags and the counters along with
    // the lists.
    t = XlateTables{};
    DirLoad d{&dir, &lang, &t};
    psx_dir_match(dir.c_str(), "*.toml", PSX_DIR_FILES, load_one, &d);
}
