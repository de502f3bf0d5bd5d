// config.yaml of a hash-named pack: the options that tune tracking and
// dumping, the cache limits and the Aliases block. Only a small line-wise
// subset of YAML is read; whatever cannot be used becomes a pack note and
// nothing in the file can fail the opening.
#pragma once
#include <stdint.h>

#include <string_view>

struct DuckTexturePackConfig {
    uint16_t max_vram_write_splits = 0;
    uint16_t max_vram_write_coalesce_width = 0;
    uint16_t max_vram_write_coalesce_height = 0;
    uint16_t dump_texture_width_threshold = 16;
    uint16_t dump_texture_height_threshold = 16;
    uint16_t dump_vram_write_width_threshold = 128; // kept, not acted on
    uint16_t dump_vram_write_height_threshold = 128; // kept, not acted on
    bool dump_texture_pages = false;
    bool dump_full_texture_pages = false;
    bool dump_texture_force_alpha_channel = false;
    bool dump_vram_write_force_alpha_channel = true; // kept, not acted on
    bool dump_c16_textures = false;
    bool reduce_palette_range = true;
    bool convert_copies_to_writes = false;
    bool replacement_scale_linear_filter = false;
};

struct DuckTexturePack;

namespace duck_texture {

// Reads root/config.yaml of a pack whose replacements are indexed already.
void read_config(DuckTexturePack& pack);

// The same rules over the file's text.
void apply_config_text(DuckTexturePack& pack, std::string_view text);

} // namespace duck_texture
