// The two cull tests of [widescreen.cull] that span several instructions:
// screen-XY folds ([[widescreen.cull.sxy]]: a chain of ANDs over the vertex
// registers and a branch on the result) and the aspect cone
// ([widescreen.cull.aspect_cone] with its compare sites). Every instruction
// word of a pattern is checked against the pattern's shape.
#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "config/config_toml.h"

namespace KelvaniteV4 {

namespace {

// Reads the multi-instruction cull patterns and refuses those whose words, registers or addresses
// do not fit together. A screen-XY site is parsed whole by parse_sxy_cull_site and appended by
// read_sxy_sites, which shares one address set among the sites so that no instruction is claimed
// twice. The aspect cone goes the other way round: read_aspect_cone first stores the table-wide
// values in cfg, then read_cone_site uses the registers found there as defaults for a compare
// site. Faults throw, and cfg keeps what was stored up to that point.
[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error(msg); }

// AND is opcode 0 with function 36; the shift field is unused by it and must be 0.
bool is_and(uint32_t w) { return op_of(w) == 0 && sa_of(w) == 0 && fn_of(w) == 36; }

} // namespace

// Returns a complete site or throws. The addresses it accepts are added to used, which the caller
// must keep from one site to the next for the overlap check to work.
WidescreenSxyCullSite parse_sxy_cull_site(const toml::value& entry, const std::string& p,
                                          std::set<uint32_t>& used)
{
    const auto bad = [&](const std::string& detail) {
        fail(fmt::format("{}: [[widescreen.cull.sxy]] {}", p, detail));
    };
    WidescreenSxyCullSite s;
    const std::string kind = toml::find<std::string>(entry, "kind");
    size_t n = 0;
    if (kind == "tri")
        n = 3;
    else if (kind == "quad")
        n = 4;
    else
        bad("kind must be \"tri\" or \"quad\"");
    s.vertex_count = uint32_t(n);

    for (const toml::value& v : toml::find(entry, "vertex_regs").as_array()) {
        const int64_t r = v.as_integer();
        // $zero is left out because it always reads 0 and cannot carry a vertex.
        if (r < 1 || r > 31)
            bad(fmt::format("vertex_regs: {} is not a GPR 1..31", r));
        s.vertex_regs.push_back(uint32_t(r));
    }
    s.fold_addresses =
        toml_hex_list(toml::find(entry, "fold_addresses"), "widescreen.cull.sxy.fold_addresses");
    s.fold_expected =
        toml_hex_list(toml::find(entry, "fold_expected"), "widescreen.cull.sxy.fold_expected");
    s.consumer_address =
        toml_hex(toml::find(entry, "consumer_address"), "widescreen.cull.sxy.consumer_address");
    s.consumer_expected =
        toml_hex(toml::find(entry, "consumer_expected"), "widescreen.cull.sxy.consumer_expected");

    // Must come before the loops below, which index the three lists up to n without further bounds
    // checks.
    if (s.vertex_regs.size() != n || s.fold_addresses.size() != n || s.fold_expected.size() != n)
        bad(fmt::format("{} needs exactly {} vertex_regs, fold_addresses and fold_expected", kind,
                        n));
    for (size_t i = 0; i < n; i++)
        for (size_t j = i + 1; j < n; j++)
            if (s.vertex_regs[i] == s.vertex_regs[j])
                bad("vertex_regs must be distinct");

    // Holds n + 1 addresses: entries 0 to n-1 are the ANDs and entry n is the branch.
    std::vector<uint32_t> addrs = s.fold_addresses;
    addrs.push_back(s.consumer_address);
    for (size_t i = 0; i < addrs.size(); i++) {
        const uint32_t a = addrs[i];
        // The top three bits select the address segment. Order and distance are compared on the
        // raw addresses below, which only makes sense when they all lie in the same segment.
        if ((a & 3u) || (a & 0xE0000000u) != (addrs[0] & 0xE0000000u))
            bad(fmt::format("0x{:08X} must be word-aligned and in the segment of the first AND", a));
        // Strictly rising addresses also keep the unsigned differences further down from wrapping.
        if (i > 0 && a <= addrs[i - 1])
            bad(fmt::format("0x{:08X} must follow 0x{:08X}", a, addrs[i - 1]));
        if (!used.insert(phys(a)).second)
            bad(fmt::format("address 0x{:08X} is already used by another sxy site", a));
    }
    // 60 bytes is 15 steps of 4, so first and last AND lie within 16 instructions, both counted.
    // With the first at 0x80010000 the last may be at 0x8001003C, and the branch then no later
    // than 0x8001004C.
    if (addrs[n - 1] - addrs[0] > 60)
        bad("the AND fold spans more than 16 instructions");
    if (addrs[n] - addrs[n - 1] > 16)
        bad("consumer_address must be within 4 instructions of the last AND");

    // The destination of the first AND becomes the fold register. The chain must have the form f =
    // v0 & mask, f = f & v1, f = f & v2, with one more step for a quad, and then a branch on f.
    const uint32_t f = rd_of(s.fold_expected[0]);
    if (f == 0)
        bad("the AND fold must not write $zero");
    for (size_t j = 0; j < n; j++) {
        // Vertex j is looked for in AND j, so vertex_regs must be listed in the order in which the
        // chain reads them.
        const uint32_t w = s.fold_expected[j], v = s.vertex_regs[j];
        if (!is_and(w) || rd_of(w) != f)
            bad(fmt::format("fold_expected 0x{:08X} must be `and r, ...` with the same "
                            "destination as the first AND",
                            w));
        // The first AND overwrites f, so a vertex kept in that register would be lost before a
        // later AND could read it.
        if (v == f)
            bad(fmt::format("vertex register {} is the fold register", f));
        // The operand that is not the vertex. AND gives the same result either way round, so the
        // vertex may sit in rs or in rt.
        uint32_t other = 0;
        if (rs_of(w) == v)
            other = rt_of(w);
        else if (rt_of(w) == v)
            other = rs_of(w);
        else
            bad(fmt::format("fold_expected 0x{:08X} does not read vertex register {}", w, v));
        if (j == 0) {
            const bool is_vertex = std::find(s.vertex_regs.begin(), s.vertex_regs.end(), other) !=
                                   s.vertex_regs.end();
            // With $zero as mask the fold would always be 0. Example for a triangle in registers
            // 8, 9, 10: 0x01031024 is and 2,8,3, so f is 2 and the mask is register 3, which is
            // neither f nor a vertex.
            if (other == 0 || other == f || is_vertex)
                bad(fmt::format("first AND 0x{:08X} must combine vertex register {} with a "
                                "separate mask register",
                                w, v));
        } else if (other != f) {
            // Keeps the chain unbroken: an AND that left out f would drop the vertices folded
            // before it. In the example, 0x00491024 is and 2,2,9 and passes.
            bad(fmt::format("fold_expected 0x{:08X} must combine vertex register {} with the fold "
                            "register {}",
                            w, v, f));
        }
    }
    const uint32_t c = s.consumer_expected;
    // Opcode 4 is BEQ and 5 is BNE. Comparing with $zero works in both operand orders, so both are
    // accepted.
    const bool branch = op_of(c) == 4 || op_of(c) == 5;
    const bool against_zero =
        (rs_of(c) == f && rt_of(c) == 0) || (rs_of(c) == 0 && rt_of(c) == f);
    if (!branch || !against_zero)
        bad(fmt::format("consumer_expected 0x{:08X} must be beq/bne of the fold register {} "
                        "against $zero",
                        c, f));
    return s;
}

void read_sxy_sites(const toml::value& list, const std::string& p, GameConfig& cfg)
{
    // One set for the whole list, so two sites cannot share an AND or a branch, even through
    // different segment addresses.
    std::set<uint32_t> used;
    for (const toml::value& e : list.as_array()) {
        cfg.cull_sxy.push_back(parse_sxy_cull_site(e, p, used));
        if (cfg.cull_sxy.size() > 64)
            fail(fmt::format("{}: [[widescreen.cull.sxy]] supports at most 64 sites", p));
    }
}

namespace {

// An optional integer that counts only when it is one.
int64_t int_or(const toml::value& t, const char* key, int64_t fallback)
{
    const toml::value* v = toml_opt(t, key);
    return v && v->is_integer() ? v->as_integer() : fallback;
}

// Needs the cone's four register fields already set in cfg, because they are the fallbacks for
// keys the site leaves out.
void read_cone_site(const toml::value& e, const std::string& p, GameConfig& cfg,
                    std::set<uint32_t>& used)
{
    const std::string tag = p + ": [[widescreen.cull.aspect_cone.sites]] ";
    WidescreenAspectConeSite s;
    s.address = toml_hex(toml::find(e, "address"), "widescreen.cull.aspect_cone.sites.address");
    s.expected = toml_hex(toml::find(e, "expected"), "widescreen.cull.aspect_cone.sites.expected");
    const uint32_t w = s.expected;
    int64_t threshold;
    if (op_of(w) == 0 && sa_of(w) == 0 && fn_of(w) == 42) {
        threshold = -1; // SLT compares registers: the threshold must be given
    } else {
        if (op_of(w) != 10)
            fail(tag + "expected must be signed SLTI or SLT");
        // For SLTI the constant in the instruction is the default threshold: 0x28420200 has opcode
        // 10 and immediate 0x200, giving 512. An explicit cosine_threshold overrides it.
        threshold = imm_of(w);
    }
    threshold = int_or(e, "cosine_threshold", threshold);
    // Also catches the -1 left by an SLT without a threshold, so that case needs no test of its
    // own.
    if (threshold < 1 || threshold > 1023)
        fail(tag + "cosine_threshold must be in [1, 1023] (and is required for SLT)");
    s.cosine_threshold = int32_t(threshold);
    s.object_reg = read_register_index(e, "object_reg", cfg.aspect_cone_object_reg, p);
    s.x_reg = read_register_index(e, "x_reg", cfg.aspect_cone_x_reg, p);
    s.z_reg = read_register_index(e, "z_reg", cfg.aspect_cone_z_reg, p);
    s.y_reg = read_register_index(e, "y_reg", cfg.aspect_cone_y_reg, p);
    const toml::value* guard = toml_opt(e, "queue_guard");
    // The guard is on unless the site gives a boolean false; a value of another type leaves it on.
    s.queue_guard = guard && guard->is_boolean() ? guard->as_boolean() : true;
    if (s.address & 3u)
        fail(fmt::format("{}: aspect-cone address 0x{:08X} is not instruction-aligned", p,
                         s.address));
    if (!used.insert(phys(s.address)).second)
        fail(fmt::format("{}: duplicate aspect-cone address 0x{:08X}", p, s.address));
    cfg.aspect_cone_sites.push_back(s);
}

} // namespace

void read_aspect_cone(const toml::value& cone, const std::string& p, GameConfig& cfg)
{
    const std::string tag = p + ": [widescreen.cull.aspect_cone] ";
    const uint32_t forward =
        toml_hex(toml::find(cone, "forward_addr"), "widescreen.cull.aspect_cone.forward_addr");
    const int64_t type_offset = toml::find<int64_t>(cone, "object_type_offset");
    // The order is object, X, Z, Y, with Z before Y, and the stores to cfg below pick the entries
    // by that position.
    const int64_t regs[4] = {toml::find<int64_t>(cone, "object_reg"),
                             toml::find<int64_t>(cone, "x_reg"), toml::find<int64_t>(cone, "z_reg"),
                             toml::find<int64_t>(cone, "y_reg")};
    const int64_t hysteresis = int_or(cone, "hysteresis_pixels", 0);
    const int64_t reserve = int_or(cone, "queue_reserve", 0);

    if (type_offset < 0 || type_offset > 65535)
        fail(tag + "object_type_offset must be in [0, 65535]");
    for (int64_t r : regs)
        if (r < 0 || r > 31)
            fail(tag + "register indices must be in [0, 31]");
    if (hysteresis < 0 || hysteresis > 256 || reserve < 0 || reserve > 256)
        fail(tag + "hysteresis_pixels and queue_reserve must be in [0, 256]");
    // The vector is read as halfwords at offsets 0, 2 and 4, so its base must be even.
    if (forward & 1u)
        fail(tag + "forward_addr must be halfword-aligned");

    cfg.aspect_cone_forward_addr = forward;
    cfg.aspect_cone_object_type_offset = uint32_t(type_offset);
    cfg.aspect_cone_object_reg = uint32_t(regs[0]);
    cfg.aspect_cone_x_reg = uint32_t(regs[1]);
    cfg.aspect_cone_z_reg = uint32_t(regs[2]);
    cfg.aspect_cone_y_reg = uint32_t(regs[3]);
    cfg.aspect_cone_hysteresis_pixels = uint32_t(hysteresis);
    cfg.aspect_cone_queue_reserve = uint32_t(reserve);

    if (cone.contains("forward_offsets")) {
        const auto offsets = read_int_triple(cone, "forward_offsets", p);
        auto sorted = offsets;
        std::sort(sorted.begin(), sorted.end());
        // Sorting a copy tests for a permutation while the given order is what gets stored: 4, 0,
        // 2 passes, but 0, 2, 2 fails because one component would be read twice.
        if (sorted != std::array<uint32_t, 3>{0, 2, 4})
            fail(tag + "forward_offsets must be a permutation of [0, 2, 4] for X, Z, Y (Y is "
                       "world vertical)");
        cfg.aspect_cone_forward_offsets = offsets;
    }
    const auto counts = read_hex_triple(cone, "queue_count_addrs", p);
    const auto caps = read_int_triple(cone, "queue_capacities", p);
    const auto masks = read_hex_triple(cone, "queue_type_masks", p);
    for (int q = 0; q < 3; q++) {
        if (counts[q] & 1u)
            fail(tag + "queue_count_addrs values must be halfword-aligned");
        if (caps[q] < 1 || caps[q] > 32767)
            fail(tag + "queue_capacities values must be in [1, 32767]");
        // At least one slot must remain after the reserve: capacity 20 with reserve 20 is refused,
        // with reserve 19 accepted.
        if (uint32_t(reserve) >= caps[q])
            fail(tag + "queue_reserve must be smaller than every queue capacity");
        // Pass 1 compares masks 0 and 1, pass 2 compares mask 2 with both. Example: 0x3, 0x4, 0x6
        // fails on pass 2, since 0x6 & 0x7 is not 0. This way a type bit belongs to one queue at
        // most.
        if ((q == 1 && (masks[0] & masks[1])) || (q == 2 && (masks[2] & (masks[0] | masks[1]))))
            fail(tag + "queue_type_masks must not overlap");
    }
    cfg.aspect_cone_queue_count_addrs = counts;
    cfg.aspect_cone_queue_capacities = caps;
    cfg.aspect_cone_queue_type_masks = masks;

    const toml::value* sites = toml_opt(cone, "sites");
    if (!sites || sites->as_array().empty())
        fail(tag + "requires at least one [[...sites]] entry");
    std::set<uint32_t> used;
    // Must stay after the register stores above; run earlier, sites without their own registers
    // would pick up old values.
    for (const toml::value& e : sites->as_array())
        read_cone_site(e, p, cfg, used);
}

} // namespace KelvaniteV4
