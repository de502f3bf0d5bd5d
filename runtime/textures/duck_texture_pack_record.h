// One open hash-named texture pack: its folders, the replacement index
// (by canonical name, by upload hash, by page geometry), its config.yaml
// options and cache limits, its tracking and worker state, and the notes
// that record whatever the opening could not use. Within the reader, entries enter only through add_entry and
// problems only through note.
#pragma once
#include <stdint.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textures/duck_texture_config.h"
#include "textures/duck_texture_name.h"
#include "textures/duck_texture_state.h"

struct DuckTextureEntry {
    DuckTextureKey key;
    std::string path; // UTF-8 full path of the image
    bool ambiguous = false; // another file of the same canonical name was ignored
};

struct DuckTexturePageEntry {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    std::unordered_map<uint64_t, std::vector<uint32_t>> by_hash;
};

struct DuckTexturePack {
    std::string root;
    std::string notes;
    std::string info_text;
    std::filesystem::path replacements_dir;
    std::filesystem::path dumps_dir;

    std::vector<DuckTextureEntry> entries;
    std::unordered_map<uint64_t, std::vector<uint32_t>> upload_index[3]; // per format, by texture hash
    std::unordered_map<uint64_t, DuckTexturePageEntry> page_index[3]; // per format, by geometry key
    std::unordered_map<std::string, uint32_t> name_index; // canonical name to entry

    DuckTexturePackConfig config;

    uint64_t snapshot_budget = 64ull << 20;
    uint64_t hash_cache_limit = 256;
    uint64_t decode_budget = 64ull << 20;
    uint64_t revision = 1;
    uint64_t notes_count = 0;
    uint64_t ambiguous_count = 0;

    duck_texture::Tracking track;
    duck_texture::Worker worker; // last: its thread ends before the rest goes
};

namespace duck_texture {

constexpr size_t kMaxEntries = 262144;

// Counts the note; its text joins notes ("; " between) while notes is at
// most 2047 bytes long, so the text stays near 2 KiB however many come.
void note(DuckTexturePack& pack, std::string_view text);

// Adds key under its canonical name; a name already held marks that entry
// ambiguous instead (the first one added keeps it). Throws
// std::length_error past kMaxEntries.
void add_entry(DuckTexturePack& pack, const DuckTextureKey& key, const std::filesystem::path& path);

// The entry of a canonical name, or null.
const DuckTextureEntry* find_entry(const DuckTexturePack& pack, const std::string& stem);

} // namespace duck_texture
