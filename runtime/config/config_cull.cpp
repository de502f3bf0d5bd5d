// [widescreen.cull]: the title's cull-test instruction lists by kind, the
// clip-edge, guard and screen-size settings, and the single-instruction site
// tables whose expected words are checked here (keep, scale, angle,
// masked_reject, packed_x, and [[widescreen.signed_x_bound]] of the parent).
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "config/config_toml.h"

namespace KelvaniteV4 {

// Fills the cull part of cfg from the parsed TOML and throws at the first value that breaks a
// rule. The plain address lists are copied through a table of key and destination, while the
// single-instruction tables go through read_sites, which takes a small lambda for the keys and
// word checks special to one table. The two multi-instruction patterns are handed to the readers
// declared here. Results go straight into cfg as they are read, so after a throw it holds whatever
// was stored before the fault.
void read_sxy_sites(const toml::value& list, const std::string& path_text, GameConfig& cfg);
void read_aspect_cone(const toml::value& cone, const std::string& path_text, GameConfig& cfg);

namespace {

[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error(msg); }

// Under opcode 0, function 42 is SLT and 43 is SLTU. Both write exactly 0 or 1 to their
// destination.
bool is_slt_or_sltu(uint32_t w) { return op_of(w) == 0 && (fn_of(w) == 42 || fn_of(w) == 43); }

// The frame every site table shares: address and expected (required), the
// table's own keys and checks, one physical-address set per table, and an
// optional count limit checked after the append.
template <typename Record, typename ReadRest>
void read_sites(const toml::value& list, const std::string& table, std::vector<Record>& out,
                ReadRest read_rest, const std::string& duplicate_message_path,
                const char* duplicate_bare, size_t limit = 0, const char* limit_message = nullptr)
{
    // The set lives for one call, so duplicates are found within one table only; the same address
    // may stand in two different tables.
    std::set<uint32_t> seen;
    for (const toml::value& e : list.as_array()) {
        Record r;
        r.address = toml_hex(toml::find(e, "address"), table + ".address");
        r.expected = toml_hex(toml::find(e, "expected"), table + ".expected");
        // Runs after address and expected are filled in and before the record is stored, so a
        // table's lambda may rely on both fields, and a record it refuses never reaches the list.
        read_rest(e, r);
        // Compared by physical address, so 0x80012340 and 0xA0012340 count as the same instruction
        // and the second one is refused.
        if (!seen.insert(phys(r.address)).second) {
            if (duplicate_bare)
                fail(duplicate_bare);
            fail(fmt::format("{} 0x{:08X}", duplicate_message_path, r.address));
        }
        out.push_back(r);
        // Tested after the append against the size of the whole list: with a limit of 256, the
        // 257th record throws. A limit of 0 means no limit.
        if (limit && out.size() > limit)
            fail(limit_message);
    }
}

} // namespace

// Accepts instructions that load a constant screen edge. The lambda only inspects the expected
// word, since this table has no keys beyond the shared two.
void read_signed_x_bounds(const toml::value& list, const std::string& p, GameConfig& cfg)
{
    read_sites(
        list, "widescreen.signed_x_bound", cfg.signed_x_bounds,
        [&](const toml::value&, WidescreenSignedBoundSite& s) {
            const uint32_t op = op_of(s.expected);
            // LUI (opcode 15) passes with no check of its register or immediate; the tests below
            // are for the one-instruction loads, ADDIU (9) and ORI (13).
            if (op == 15)
                return;
            if (op != 9 && op != 13)
                fail(fmt::format("{}: [[widescreen.signed_x_bound]] expected must be LUI or "
                                 "ADDIU/ORI",
                                 p));
            // With $zero as source the result is the immediate alone. Any other source register
            // would make this arithmetic on a run-time value, not the load of a constant.
            if (rs_of(s.expected) != 0)
                fail(fmt::format("{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must use "
                                 "rs=$zero",
                                 p));
            if (rt_of(s.expected) == 0)
                fail(fmt::format("{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must not "
                                 "write $zero",
                                 p));
            // Example: 0x24020140 has opcode 9, rs 0, rt 2 and immediate 0x140, so it loads 320
            // into register 2 and passes. 0x24020000 would load 0 and is refused.
            if (imm_of(s.expected) == 0)
                fail(fmt::format("{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must have a "
                                 "non-zero signed screen edge",
                                 p));
        },
        fmt::format("{}: duplicate [[widescreen.signed_x_bound]] address", p), nullptr);
}

void read_cull_table(const toml::value& cull, const std::string& p, GameConfig& cfg)
{
    // Pairs a TOML key with the cfg vector it fills. A new plain address list needs one row here
    // and its field in GameConfig.
    const std::pair<const char*, std::vector<uint32_t>*> lists[] = {
        {"bias_sites", &cfg.cull_bias},
        {"bias_lower_sites", &cfg.cull_bias_lower},
        {"range_sites", &cfg.cull_range},
        {"a1_sites", &cfg.cull_a1},
        {"screen_x_sites", &cfg.cull_screen_x},
        {"slti_sites", &cfg.cull_slti},
        {"slti_lower_sites", &cfg.cull_slti_lower},
        {"bltz_sites", &cfg.cull_bltz},
        {"negsub_sites", &cfg.cull_negsub},
        {"vxrange_sites", &cfg.cull_vxrange},
        {"depth_sites", &cfg.cull_depth},
        {"plane_nx_sites", &cfg.cull_plane_nx},
        {"xclip_load_sites", &cfg.cull_xclip_load},
        {"nclip_keep_sites", &cfg.cull_nclip_keep},
        {"nclip_exact_sites", &cfg.cull_nclip_exact},
        {"branch_keep_sites", &cfg.cull_branch_keep},
        {"bgez_sites", &cfg.cull_bgez},
        {"clip_edge_x_load_sites", &cfg.cull_clip_edge_x_load},
    };
    for (const auto& [key, member] : lists)
        read_hex_list(cull, key, *member);

    if (const toml::value* v = toml_opt(cull, "clip_edge_width")) {
        const int64_t w = toml_int(*v);
        // Checked while still 64 bits wide and signed; narrowed first, a value such as -1 would
        // turn into 4294967295.
        if (w < 1 || w > 1024)
            fail(fmt::format("{}: [widescreen.cull] clip_edge_width must be 1..1024", p));
        cfg.cull_clip_edge_width = uint32_t(w);
    }

    if (const toml::value* list = toml_opt(cull, "masked_reject"))
        read_sites(
            *list, "widescreen.cull.masked_reject", cfg.cull_masked_reject,
            [&](const toml::value& e, WidescreenMaskedRejectSite& s) {
                s.reject_mask = toml_hex(toml::find(e, "reject_mask"),
                                         "widescreen.cull.masked_reject.reject_mask");
                const uint32_t w = s.expected, op = op_of(w);
                // Opcode 5 with rt 0 is BNE reg,zero; opcode 1 with rt 0 is BLTZ, because opcode 1
                // uses the rt field to select the kind of branch. Example: 0x14400005 gives opcode
                // 5, rs 2, rt 0 and passes.
                const bool branch = (op == 5 && rt_of(w) == 0) || (op == 1 && rt_of(w) == 0);
                // A branch on $zero is never taken in either form, so rs 0 would give a test that
                // decides nothing. The low two address bits must be clear because instructions are
                // 4 bytes long.
                if (!branch || (s.address & 3u) || rs_of(w) == 0 || s.reject_mask == 0)
                    fail("masked_reject needs aligned BNE reg,zero or BLTZ reg and nonzero "
                         "reject_mask");
            },
            "", "duplicate masked_reject address", 256, "masked_reject supports at most 256 sites");

    if (const toml::value* list = toml_opt(cull, "packed_x"))
        read_sites(
            *list, "widescreen.cull.packed_x", cfg.cull_packed_x,
            [&](const toml::value&, WidescreenPackedXSite& s) {
                const uint32_t w = s.expected;
                // The word must be a pure SLTU with its unused shift field at 0. Example:
                // 0x0043102B splits into opcode 0, rs 2, rt 3, rd 2, shift 0, function 43 and
                // passes.
                if ((s.address & 3u) || op_of(w) != 0 || sa_of(w) != 0 || fn_of(w) != 43 ||
                    rs_of(w) == 0 || rt_of(w) == 0 || rd_of(w) == 0)
                    fail("packed_x needs aligned SLTU rd,rs,rt with nonzero registers");
            },
            "", "duplicate packed_x address", 256, "packed_x supports at most 256 sites");

    if (const toml::value* list = toml_opt(cull, "keep"))
        read_sites(
            *list, "widescreen.cull.keep", cfg.cull_keep,
            [&](const toml::value& e, WidescreenCullKeepSite& s) {
                const int64_t result = toml::find<int64_t>(e, "result");
                const uint32_t op = op_of(s.expected);
                // Takes the register compares and also the immediate ones, SLTI (10) and SLTIU
                // (11).
                if (op != 10 && op != 11 && !is_slt_or_sltu(s.expected))
                    fail(fmt::format(
                        "{}: [[widescreen.cull.keep]] expected must be SLT/SLTU/SLTI/SLTIU", p));
                // The accepted compares can only produce 0 or 1, so a forced result is held to the
                // same two values.
                if (result != 0 && result != 1)
                    fail(fmt::format("{}: [[widescreen.cull.keep]] result must be 0 or 1", p));
                s.result = int32_t(result);
            },
            fmt::format("{}: duplicate [[widescreen.cull.keep]] address", p), nullptr);

    if (const toml::value* list = toml_opt(cull, "sxy"))
        read_sxy_sites(*list, p, cfg);

    if (const toml::value* list = toml_opt(cull, "scale"))
        read_sites(
            *list, "widescreen.cull.scale", cfg.cull_scale,
            [&](const toml::value& e, WidescreenCullScaleSite& s) {
                const std::string operand = toml::find<std::string>(e, "operand");
                const int64_t half = toml::find<int64_t>(e, "half_extent");
                if (operand != "rs" && operand != "rt")
                    fail(fmt::format("{}: [[widescreen.cull.scale]] operand must be rs or rt", p));
                if (half < 1 || half > 1024)
                    fail(fmt::format("{}: [[widescreen.cull.scale]] half_extent must be 1..1024", p));
                // Only the register forms fit here: the record names rs or rt as its operand, and
                // an SLTI has no second source register.
                if (!is_slt_or_sltu(s.expected))
                    fail(fmt::format("{}: [[widescreen.cull.scale]] expected must be SLT/SLTU", p));
                // Stored as a number: 0 stands for rs and 1 for rt. The spelling was checked
                // above, so whatever is not "rt" here is "rs".
                s.operand = operand == "rt" ? 1 : 0;
                s.half_extent = int32_t(half);
            },
            fmt::format("{}: duplicate [[widescreen.cull.scale]] address", p), nullptr);

    if (const toml::value* list = toml_opt(cull, "angle"))
        read_sites(
            *list, "widescreen.cull.angle", cfg.cull_angle,
            [&](const toml::value&, WidescreenAngleSite& s) {
                const uint32_t w = s.expected, op = op_of(w), imm = imm_of(w);
                // Accepts only the load of a small positive constant. Example: 0x24050200 has
                // opcode 9, rs 0, rt 5 and immediate 512, which lies in 1..1023. A negative
                // immediate such as 0xFFFF falls outside the range and is refused.
                if ((op != 8 && op != 9) || rs_of(w) != 0 || imm < 1 || imm > 1023)
                    fail(fmt::format("{}: [[widescreen.cull.angle]] expected must be ADDI/ADDIU "
                                     "rt,zero,imm with imm in [1, 1023]",
                                     p));
                if (s.address & 3u)
                    fail(fmt::format("{}: cull-angle address 0x{:08X} is not instruction-aligned",
                                     p, s.address));
            },
            fmt::format("{}: duplicate cull-angle address", p), nullptr);

    if (const toml::value* cone = toml_opt(cull, "aspect_cone"))
        read_aspect_cone(*cone, p, cfg);

    // Writes the member only when the key is present, so a missing guard keeps the value cfg
    // already had. Zero is allowed, unlike for clip_edge_width.
    const auto guard = [&](const char* key, uint32_t& member) {
        if (const toml::value* v = toml_opt(cull, key)) {
            const int64_t g = toml_int(*v);
            if (g < 0 || g > 256)
                fail(fmt::format("{}: [widescreen.cull] {} must be in [0, 256]", p, key));
            member = uint32_t(g);
        }
    };
    guard("guard_pixels", cfg.cull_guard_pixels);
    guard("activation_guard_pixels", cfg.cull_activation_guard_pixels);

    // When the key is present the member is emptied before the read, so the profile's list
    // replaces the earlier values instead of joining them. Without the key they stay.
    if (cull.contains("screen_w_imms")) {
        cfg.cull_w_imms.clear();
        read_hex_list(cull, "screen_w_imms", cfg.cull_w_imms);
    }
    if (cull.contains("screen_h_imms")) {
        cfg.cull_h_imms.clear();
        read_hex_list(cull, "screen_h_imms", cfg.cull_h_imms);
    }
    if (const toml::value* v = toml_opt(cull, "auto_screen_x"))
        cfg.auto_screen_x = toml_bool(*v);
    if (const toml::value* v = toml_opt(cull, "auto_backdrop"))
        cfg.auto_backdrop = toml_bool(*v);
}

} // namespace KelvaniteV4
