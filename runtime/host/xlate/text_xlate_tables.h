// The translation tables: the in-memory form of every table file of the
// "translations" folder for one language, the hex decoders of the format,
// and the reader of one parsed file. The files of a folder load in byte
// order of their names, so that "a later file wins" does not depend on the
// file system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <toml.hpp>

struct XlateEntry {
    std::string text; // UTF-8
    uint8_t term = 1; // XlateTerm
};

struct XlateMsgInplace {
    uint32_t addr = 0;
    std::vector<uint8_t> src;
    std::string text;
    uint8_t term = 1;
    bool patched = false;
};

struct XlateGlyphLabel {
    uint32_t addr = 0, width = 0;
    std::vector<uint8_t> src;
    std::string text;
    bool patched = false;
};

struct XlateVramPatch {
    int32_t x = 0, y = 0, w = 0, h = 0;
    std::vector<uint16_t> src, dst; // w*h pixels, row by row
    uint64_t applied = 0;
};

struct XlateMsgSep {
    uint32_t addr = 0;
    bool done = false;
};

struct XlateTables {
    std::unordered_map<uint64_t, XlateEntry> table; // by record hash
    std::vector<XlateMsgInplace> msg_inplace;
    std::vector<XlateGlyphLabel> glyph_labels;
    std::vector<XlateVramPatch> vram_patches;
    std::vector<XlateMsgSep> msg_seps;
    size_t entries_loaded = 0; // replaced entries count too
    size_t files = 0;
};

// Hex pairs, high nibble first; a trailing odd digit is ignored; any other
// character gives nothing.
std::vector<uint8_t> hex_to_bytes(std::string_view hex);
// hex_to_bytes as little-endian 16-bit values; nothing for an odd count.
std::vector<uint16_t> hex_to_halfwords(std::string_view hex);

// "", "jp" and "off" apply nothing (exact comparison).
bool xlate_language_passive(const std::string &lang);

// Adds one parsed table file for lang. Fixed-address patches and VRAM
// patches are taken only for an active language. Malformed elements are
// skipped one by one.
void xlate_tables_add(const toml::value &doc, const std::string &lang, XlateTables &t);

// Empties t, then adds every "*.toml" regular file of dir in byte order of
// the names; a file that does not parse is skipped and not counted.
void xlate_tables_load_dir(const std::string &dir, const std::string &lang, XlateTables &t);
