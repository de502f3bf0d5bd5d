// Instruction sites of game.toml that the mod runtime patches: draw-distance
// clamps ([[draw_distance.clamp]]) and replaceable immediates
// ([[mod_immediate.sites]]); also the refusal of the retired [quality] table.
#include <limits>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "config/config_toml.h"
#include "config/host_paths.h"

namespace KelvaniteV4 {

// Validates configured patch sites by decoding the expected MIPS instruction word and checking
// that it can play the intended role. Both parsers walk an optional array of tables, check each
// entry and throw on the first fault, with the file path and site address in the message. An
// absent table or list gives an empty result. Duplicates are recognised by physical address, so
// one location spelled through two segments counts once.
bool draw_distance_clamp_reads(uint32_t word, uint32_t reg)
{
    // Register 0 is hardwired to zero on MIPS, so there is nothing to clamp in it.
    if (reg < 1 || reg > 31)
        return false;
    const uint32_t op = op_of(word);
    // Opcodes 8 to 14 are ADDI to XORI, which read only rs. LUI, 15, reads no register and is left
    // out. For 0x28820100 (slti r2, r4, 0x100) register 4 is accepted and register 2, the
    // destination, is not.
    if (op >= 8 && op <= 14)
        return rs_of(word) == reg;
    if (op != 0)
        return false;
    const uint32_t fn = fn_of(word);
    // SLL, SRL and SRA shift by a constant, so rt is their only source.
    if (fn == 0 || fn == 2 || fn == 3)
        return rt_of(word) == reg;
    // Variable shifts, ADD to NOR, SLT and SLTU read two registers, and either one may be the
    // clamped one.
    if (fn == 4 || fn == 6 || fn == 7 || (fn >= 32 && fn <= 39) || fn == 42 || fn == 43)
        return rs_of(word) == reg || rt_of(word) == reg;
    return false;
}

// Returns the message for the first broken rule, or an empty string when the site passes.
std::string mod_immediate_site_error(const ModImmediateSite& site)
{
    if (site.address & 3u)
        return "address is not instruction-aligned";
    // 0x80012340 has none of the masked bits and passes; 0x1F801810 has them and fails. 0xC0000000
    // also has them clear, which is why the upper bound is needed.
    if ((site.address & 0x1F800000u) || site.address > 0xBFFFFFFFu)
        return "address is not main RAM";
    const uint32_t op = op_of(site.expected);
    if (!((op >= 8 && op <= 15) || (op >= 32 && op <= 43 && op != 39)))
        return "expected is not an I-type ALU/load/store instruction (ADDI..LUI or LB..SW)";
    if (site.group > 63)
        return "group must be 0..63";
    if (site.values.empty())
        return "values must list at least one immediate";
    if (site.values.size() > 15)
        return "at most 15 values";
    return {};
}

std::vector<DrawDistanceClamp> parse_draw_distance_clamps(const toml::value& root,
                                                          const std::filesystem::path& path)
{
    std::vector<DrawDistanceClamp> out;
    const toml::value* dd = toml_opt(root, "draw_distance");
    const toml::value* list = dd ? toml_opt(*dd, "clamp") : nullptr;
    if (!list)
        return out;
    const std::string p = path_utf8(path);
    std::set<uint32_t> seen;
    for (const toml::value& e : list->as_array()) {
        DrawDistanceClamp c;
        c.address = toml_hex(toml::find(e, "address"), "draw_distance.clamp.address");
        c.expected = toml_hex(toml::find(e, "expected"), "draw_distance.clamp.expected");
        // Both numbers are read as 64-bit and range-checked before narrowing; otherwise a reg of
        // 4294967300 would turn into 4.
        const int64_t reg = toml::find<int64_t>(e, "reg");
        const int64_t max = toml::find<int64_t>(e, "max");
        if (c.address & 3u)
            throw std::runtime_error(fmt::format(
                "{}: draw-distance clamp address 0x{:08X} is not instruction-aligned", p, c.address));
        // 0x80012340 and 0xA0012340 collide here, because the set holds masked addresses.
        if (!seen.insert(phys(c.address)).second)
            throw std::runtime_error(
                fmt::format("{}: duplicate draw-distance clamp address 0x{:08X}", p, c.address));
        if (reg < 1 || reg > 31)
            throw std::runtime_error(
                fmt::format("{}: draw-distance clamp at 0x{:08X}: reg must be 1..31", p, c.address));
        if (max < std::numeric_limits<int32_t>::min() || max > std::numeric_limits<int32_t>::max())
            throw std::runtime_error(fmt::format(
                "{}: draw-distance clamp at 0x{:08X}: max is not a signed 32-bit value", p,
                c.address));
        c.reg = uint32_t(reg);
        c.max = int32_t(max);
        // Comes after the range check and the cast, since it compares c.reg with the decoded
        // register fields.
        if (!draw_distance_clamp_reads(c.expected, c.reg))
            throw std::runtime_error(fmt::format("{}: draw-distance clamp at 0x{:08X}: expected "
                                                 "0x{:08X} must be an ALU instruction that reads "
                                                 "reg {}",
                                                 p, c.address, c.expected, c.reg));
        out.push_back(c);
    }
    return out;
}

void reject_quality_table(const toml::value& root, const std::string& path_text)
{
    // The mere presence of the key is refused, even if the table is empty.
    if (root.contains("quality"))
        throw std::runtime_error(fmt::format(
            "{}: [quality.*] graphics presets are no longer supported; delete the [quality] "
            "tables (the title's [video] keys are its only look, and players adjust it through "
            "the built-in CRT Filter and Image Filtering mods, docs/config_schema.md)",
            path_text));
}

std::vector<ModImmediateSite> parse_mod_immediate_sites(const toml::value& root,
                                                        const std::filesystem::path& path)
{
    std::vector<ModImmediateSite> out;
    const toml::value* mi = toml_opt(root, "mod_immediate");
    const toml::value* list = mi ? toml_opt(*mi, "sites") : nullptr;
    if (!list)
        return out;
    const std::string p = path_utf8(path);
    // Keyed by address and expected word, so one address may appear again with a different
    // expected word.
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (const toml::value& e : list->as_array()) {
        ModImmediateSite s;
        s.address = toml_hex(toml::find(e, "address"), "mod_immediate.sites.address");
        s.expected = toml_hex(toml::find(e, "expected"), "mod_immediate.sites.expected");
        s.group = uint32_t(toml::find<int64_t>(e, "group"));
        for (const toml::value& v : toml::find(e, "values").as_array()) {
            const int64_t x = v.as_integer();
            // Signed and unsigned spellings are both accepted and share one bit pattern: -1 and
            // 65535 are each stored as -1.
            if (x < -32768 || x > 65535)
                throw std::runtime_error(fmt::format(
                    "{}: mod_immediate site 0x{:08X}: value {} does not fit 16 bits", p, s.address,
                    x));
            s.values.push_back(int16_t(uint16_t(x)));
        }
        // Runs after the values are collected, because it also checks how many there are.
        const std::string err = mod_immediate_site_error(s);
        if (!err.empty())
            throw std::runtime_error(
                fmt::format("{}: mod_immediate site 0x{:08X}: {}", p, s.address, err));
        if (!seen.insert({phys(s.address), s.expected}).second)
            throw std::runtime_error(
                fmt::format("{}: duplicate mod_immediate site 0x{:08X}", p, s.address));
        // The move empties s, so it has to follow the last use of its fields.
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace KelvaniteV4
