// Fingerprint of the game.toml settings that change overlay code generation
// (cull sites, sprite tagging, mod hook and immediate sites, instruction
// patches, load-charge batching, a few scalars). Lists are hashed sorted, so
// their order in the file does not matter; value lists are de-duplicated.
#include <algorithm>
#include <tuple>

#include "config/game_config.h"

namespace KelvaniteV4 {

namespace {

// Reduces the code-generation settings to one 32-bit number by feeding them through a single
// running FNV-1a state. Lists go in as a name tag, a count and then sorted values, while scalars
// go in bare and are told apart only by position. Some lists add nothing when empty; others still
// add their tag and a zero count. The sequence of calls is therefore part of the result: adding,
// moving or renaming an entry changes the fingerprint of settings that did not change.
inline uint32_t phys(uint32_t a) { return a & 0x1FFFFFFFu; }

// 32-bit FNV-1a over the stream of tags and little-endian 32-bit values.
class ConfigHash {
public:
    // Hashes the terminating zero as well, so the tags "ab", "c" and "a", "bc" give different
    // streams.
    void tag(const char* text)
    {
        for (; *text; text++)
            byte(uint8_t(*text));
        byte(0);
    }
    // Shifts pick the bytes, not the memory layout, so hosts of either endianness agree:
    // 0x11223344 is fed as 44, 33, 22, 11.
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            byte(uint8_t(v >> (8 * i)));
    }
    void flag(bool b) { u32(b ? 1u : 0u); }

    // Takes the vector by value, because sorting and erasing must not touch the caller's
    // configuration. {8, 4, 8} is fed as count 2, then 4 and 8. Values are compared as written,
    // with no address masking.
    void words(const char* name, std::vector<uint32_t> values)
    {
        tag(name);
        std::sort(values.begin(), values.end());
        // std::unique drops only neighbouring repeats, so it depends on the sort above.
        values.erase(std::unique(values.begin(), values.end()), values.end());
        u32(uint32_t(values.size()));
        for (uint32_t v : values)
            u32(v);
    }

    // Tag, count, then each record's fields in the order of its sort key.
    template <typename Record, typename Key, typename Feed>
    void list(const char* name, std::vector<Record> records, Key key, Feed feed)
    {
        tag(name);
        // Works on a by-value copy, like words(), but repeated records stay in and are counted.
        // Tuple keys compare field by field, the first field deciding first.
        std::sort(records.begin(), records.end(),
                  [&](const Record& a, const Record& b) { return key(a) < key(b); });
        u32(uint32_t(records.size()));
        for (const Record& r : records)
            feed(*this, r);
    }

    uint32_t value() const { return h_; }

private:
    // XOR before multiply is what makes this the 1a variant, and swapping the two changes the
    // results. The unsigned product wraps modulo 2^32 by design.
    void byte(uint8_t b)
    {
        h_ ^= b;
        h_ *= 16777619u;
    }
    // The standard FNV offset basis. Starting from zero would make leading zero bytes vanish,
    // since 0 ^ 0 times the prime stays 0.
    uint32_t h_ = 0x811C9DC5u;
};

} // namespace

uint32_t overlay_codegen_config_hash(const GameConfig& c)
{
    ConfigHash h;
    // Heads the stream with a versioned name, so editing this text shifts the fingerprint while
    // the settings stay the same.
    h.tag("kelvanite-overlay-config-v1");
    h.words("sprite_tag_funcs", c.sprite_tag_funcs);
    h.words("mod_function_entry_funcs", c.mod_function_entry_funcs);
    // Skipped entirely when empty, so a configuration without such sites hashes as if this section
    // did not exist. Dropping the test would add a tag and a zero count and change the fingerprint
    // of those configurations.
    if (!c.cull_packed_x.empty())
        h.list(
            "cull_packed_x", c.cull_packed_x,
            [](const WidescreenPackedXSite& s) { return phys(s.address); },
            [](ConfigHash& h, const WidescreenPackedXSite& s) {
                // Masking makes segment aliases equal: 0x80012340 and 0xA0012340 are both fed as
                // 0x00012340. The sort key uses the same form, so the spelling does not affect the
                // order either.
                h.u32(phys(s.address));
                h.u32(s.expected);
            });
    if (!c.cull_masked_reject.empty())
        h.list(
            "cull_masked_reject", c.cull_masked_reject,
            [](const WidescreenMaskedRejectSite& s) { return phys(s.address); },
            [](ConfigHash& h, const WidescreenMaskedRejectSite& s) {
                h.u32(phys(s.address));
                h.u32(s.expected);
                h.u32(s.reject_mask);
            });
    if (!c.mod_instruction_sites.empty())
        h.words("mod_instruction_sites", c.mod_instruction_sites);
    // Address and expected word together form the key, the same pair by which
    // parse_mod_immediate_sites detects duplicates.
    if (!c.mod_immediate_sites.empty())
        h.list(
            "mod_immediate_sites", c.mod_immediate_sites,
            [](const ModImmediateSite& s) { return std::make_tuple(phys(s.address), s.expected); },
            [](ConfigHash& h, const ModImmediateSite& s) {
                h.u32(phys(s.address));
                h.u32(s.expected);
                h.u32(s.group);
                // The values vary in number, so their count goes first and marks where the next
                // record starts.
                h.u32(uint32_t(s.values.size()));
                // Values keep their file order, so swapping two of them changes the hash. The cast
                // to uint16_t stops sign extension: -1 is fed as 0x0000FFFF.
                for (int16_t v : s.values)
                    h.u32(uint16_t(v));
            });
    h.words("cull_bias", c.cull_bias);
    if (!c.cull_bias_lower.empty())
        h.words("cull_bias_lower", c.cull_bias_lower);
    // These lists add their tag and count even when empty. The row order is part of the
    // fingerprint, so a new row belongs here only if changing the hash of existing configurations
    // is acceptable.
    const std::pair<const char*, const std::vector<uint32_t>*> always[] = {
        {"cull_range", &c.cull_range},
        {"cull_a1", &c.cull_a1},
        {"cull_screen_x", &c.cull_screen_x},
        {"cull_slti", &c.cull_slti},
        {"cull_slti_lower", &c.cull_slti_lower},
        {"cull_bltz", &c.cull_bltz},
        {"cull_negsub", &c.cull_negsub},
        {"cull_vxrange", &c.cull_vxrange},
        {"cull_depth", &c.cull_depth},
        {"cull_plane_nx", &c.cull_plane_nx},
        {"cull_xclip_load", &c.cull_xclip_load},
        {"cull_nclip_keep", &c.cull_nclip_keep},
        {"cull_nclip_exact", &c.cull_nclip_exact},
        {"cull_branch_keep", &c.cull_branch_keep},
        {"cull_w_imms", &c.cull_w_imms},
        {"cull_h_imms", &c.cull_h_imms},
        {"backdrop_x", &c.backdrop_x},
        {"backdrop_unsquash", &c.backdrop_unsquash},
    };
    for (const auto& [name, values] : always)
        h.words(name, *values);
    if (!c.cull_bgez.empty())
        h.words("cull_bgez", c.cull_bgez);
    if (!c.cull_clip_edge_x_load.empty()) {
        h.words("cull_clip_edge_x_load", c.cull_clip_edge_x_load);
        // Hashes the width after fallback: with no explicit width and cull_w_imms starting with
        // 368 it feeds 368, and with neither it feeds 320. front() is the first entry in file
        // order, so here the order of cull_w_imms does count.
        h.u32(c.cull_clip_edge_width     ? c.cull_clip_edge_width
              : !c.cull_w_imms.empty() ? c.cull_w_imms.front()
                                       : 320u);
    }
    // The tag is shorter than the field name, and making them match would change the hash.
    if (!c.local_viewport_width_sites.empty())
        h.words("local_viewport_width", c.local_viewport_width_sites);

    h.tag("flags");
    h.flag(c.auto_screen_x);
    h.flag(c.auto_backdrop);
    h.u32(c.bg2d_init_func);
    h.u32(c.cull_guard_pixels);
    h.u32(c.cull_activation_guard_pixels);

    // Addresses in this list are hashed and sorted as written, so 0x80012340 and 0x00012340 count
    // as different here.
    h.list(
        "signed_x_bounds", c.signed_x_bounds,
        [](const WidescreenSignedBoundSite& s) { return std::make_tuple(s.address, s.expected); },
        [](ConfigHash& h, const WidescreenSignedBoundSite& s) {
            h.u32(s.address);
            h.u32(s.expected);
        });
    h.list(
        "cull_keep", c.cull_keep,
        [](const WidescreenCullKeepSite& s) {
            return std::make_tuple(s.address, s.expected, uint32_t(s.result));
        },
        [](ConfigHash& h, const WidescreenCullKeepSite& s) {
            h.u32(s.address);
            h.u32(s.expected);
            h.u32(uint32_t(s.result));
        });
    if (!c.cull_sxy.empty())
        h.list(
            "cull_sxy", c.cull_sxy,
            [](const WidescreenSxyCullSite& s) {
                // An entry without folds sorts as address 0, because front() on an empty vector is
                // undefined.
                return s.fold_addresses.empty() ? 0u : s.fold_addresses.front();
            },
            [](ConfigHash& h, const WidescreenSxyCullSite& s) {
                h.u32(s.vertex_count);
                // One index runs through three vectors, so fold_expected and vertex_regs must be
                // at least as long as fold_addresses.
                for (size_t i = 0; i < s.fold_addresses.size(); i++) {
                    h.u32(s.fold_addresses[i]);
                    h.u32(s.fold_expected[i]);
                    h.u32(s.vertex_regs[i]);
                }
                h.u32(s.consumer_address);
                h.u32(s.consumer_expected);
            });
    if (!c.cull_scale.empty())
        h.list(
            "cull_scale", c.cull_scale, [](const WidescreenCullScaleSite& s) { return s.address; },
            [](ConfigHash& h, const WidescreenCullScaleSite& s) {
                h.u32(s.address);
                h.u32(s.expected);
                h.u32(uint32_t(s.operand));
                h.u32(uint32_t(s.half_extent));
            });
    h.list(
        "cull_angle", c.cull_angle,
        [](const WidescreenAngleSite& s) { return std::make_tuple(s.address, s.expected); },
        [](ConfigHash& h, const WidescreenAngleSite& s) {
            h.u32(s.address);
            h.u32(s.expected);
        });
    h.list(
        "aspect_cone", c.aspect_cone_sites,
        [](const WidescreenAspectConeSite& s) { return std::make_tuple(s.address, s.expected); },
        [](ConfigHash& h, const WidescreenAspectConeSite& s) {
            h.u32(s.address);
            h.u32(s.expected);
            h.u32(uint32_t(s.cosine_threshold));
            h.u32(s.object_reg);
            h.u32(s.x_reg);
            h.u32(s.z_reg);
            h.u32(s.y_reg);
            h.flag(s.queue_guard);
        });
    h.u32(c.aspect_cone_forward_addr);
    // The default offsets 0, 2, 4 add nothing. Other offsets, such as 0, 4, 8, add a marker word
    // first, which sets them apart from the scalars that follow.
    if (c.aspect_cone_forward_offsets != std::array<uint32_t, 3>{0, 2, 4}) {
        h.u32(0x41584953u); // "SIXA"
        for (uint32_t o : c.aspect_cone_forward_offsets)
            h.u32(o);
    }
    for (uint32_t v : {c.aspect_cone_object_type_offset, c.aspect_cone_object_reg,
                       c.aspect_cone_x_reg, c.aspect_cone_z_reg, c.aspect_cone_y_reg,
                       c.aspect_cone_hysteresis_pixels, c.aspect_cone_queue_reserve})
        h.u32(v);
    for (const auto* triple : {&c.aspect_cone_queue_count_addrs, &c.aspect_cone_queue_capacities,
                               &c.aspect_cone_queue_type_masks})
        for (uint32_t v : *triple)
            h.u32(v);
    // The key covers the three hashed fields, so records that tie are identical in the stream and
    // their relative order cannot matter.
    h.list(
        "instruction_patches", c.instruction_patches,
        [](const DeduzoilerPatch& p) {
            return std::make_tuple(phys(p.address), p.expected, p.replacement);
        },
        [](ConfigHash& h, const DeduzoilerPatch& p) {
            h.u32(phys(p.address));
            h.u32(p.expected);
            h.u32(p.replacement);
        });

    h.tag("load_charge_batch");
    h.flag(c.load_charge_batch);
    // Sorted by hand instead of through words(), because repeats are kept: a function listed twice
    // raises the count and is fed twice.
    std::vector<uint32_t> batch = c.load_charge_batch_funcs;
    std::sort(batch.begin(), batch.end());
    h.u32(uint32_t(batch.size()));
    for (uint32_t v : batch)
        h.u32(v);
    return h.value();
}

} // namespace KelvaniteV4
