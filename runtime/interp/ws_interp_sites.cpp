// The widescreen engine's instruction hooks: what each of its sites does to
// an instruction's result (through the row in ws_interp_hooks.h), the
// backdrop loop's preload before the instruction, and the code-window
// classifications of automatic cull and backdrop detection with their
// caches. The engine registers its sites' PCs; automatic detection decides
// at the first run of an instruction whether it is a site, so its kinds are
// registered instead.
#include <string.h>

#include "core/dirty_ram.h"
#include "core/title.h"
#include "interp/interp_internal.h"
#include "interp/interp_pc_hooks.h"
#include "interp/ws_interp_hooks.h"
#include "psx_memory.h"
#include "psx_mips_decoder.h"

namespace {

// Adjusts the results of single guest instructions at widescreen sites. The interpreter's hook
// registry gets pre and post through kRow: pre may replace an addition or OR of the backdrop loop
// outright, while post receives the operand values and the computed result and returns the result
// to use, handing branches to branch and SPECIAL instructions to special. Automatic detection
// reads the code around an instruction into one shared window and remembers the answer in two
// caches. Turning the hooks off with psx_ws_interp_live_set empties both.
struct BdCacheRow {
    uint32_t pc, gen, word;
    int8_t kind;
    int16_t param;
};
struct BltzCacheRow {
    uint32_t pc, gen, word;
    uint8_t result;
};

struct WsSites {
    // instruction window around pc for the site classifiers
    uint32_t window[258];
    // Direct-mapped by PC bits 2 to 14, so PCs 0x8000 apart, such as 0x80010000 and 0x80018000,
    // share a row and evict each other. That costs a new classification, not a wrong answer,
    // because each row carries its full PC.
    BdCacheRow bd_cache[8192];
    BltzCacheRow bltz_cache[8192];
};
WsSites s_ws;

uint32_t ws_ram_reader(uint32_t address) { return interp_fetch(address); }

// Physical words from pc - 0x200 (not below 0) up to pc + span, clipped at
// RAM size.
uint32_t read_window(uint32_t phys, uint32_t span, uint32_t max_words, uint32_t* start_out) {
    const uint32_t start = phys >= 0x200u ? phys - 0x200u : 0u;
    uint32_t end = phys + span;
    if (end > g_psx_ram_size) end = g_psx_ram_size;
    uint32_t n = 0;
    for (uint32_t a = start; a < end && n < max_words; a += 4) s_ws.window[n++] = interp_fetch(a);
    *start_out = start;
    return n;
}

const BdCacheRow& backdrop_classify(uint32_t pc, uint32_t word) {
    BdCacheRow& row = s_ws.bd_cache[(pc >> 2) & 0x1FFFu];
    // A hit needs the same PC, code generation and instruction word. PC 0 is excluded because an
    // empty row is all zeros and could otherwise pass for a classification of it.
    if (row.pc == pc && row.gen == g_dirty_ram_code_gen && row.word == word && row.pc != 0) return row;
    const uint32_t phys = pc & 0x1FFFFFFFu & g_psx_ram_mask;
    uint32_t start;
    // The span 0x204 takes in 128 words before the instruction, the instruction itself and 128
    // after it: 257 words, within the 258 of the buffer.
    const uint32_t n = read_window(phys, 0x204u, 258u, &start);
    int16_t param = 0;
    const int32_t kind = g_psx_ws->backdrop_kind_at(s_ws.window, n, start, phys, &param);
    row = BdCacheRow{pc, g_dirty_ram_code_gen, word, (int8_t)kind, param};
    return row;
}

bool bltz_auto_cull(uint32_t pc, uint32_t word) {
    BltzCacheRow& row = s_ws.bltz_cache[(pc >> 2) & 0x1FFFu];
    if (row.pc == pc && row.gen == g_dirty_ram_code_gen && row.word == word && row.pc != 0) return row.result;
    const uint32_t phys = pc & 0x1FFFFFFFu & g_psx_ram_mask;
    uint32_t start;
    const uint32_t n = read_window(phys, 0x200u, 257u, &start);
    uint8_t result = 0;
    // The branch itself is examined only when func_has_screen_cull accepts the window. Its index
    // there is 128 when the full 0x200 bytes precede it, and 64 for phys 0x100, where the window
    // starts at 0.
    if (g_psx_ws->func_has_screen_cull(s_ws.window, n))
        result = g_psx_ws->cull_bltz_at(s_ws.window, n, phys >= 0x200u ? 128u : (phys - start) >> 2) ? 1 : 0;
    row = BltzCacheRow{pc, g_dirty_ram_code_gen, word, result};
    return result;
}

// ADDI/ADDIU/ADDU/OR of the backdrop loop; true when it replaced the
// instruction.
bool backdrop_hook(CPUState* cpu, uint32_t pc, uint32_t word) {
    const BdCacheRow& row = backdrop_classify(pc, word);
    if (row.kind == 0) return false;
    uint32_t* r = cpu->gpr;
    const uint32_t op = mips_op(word);
    uint32_t input;
    uint32_t dest;
    if (op == MIPS_OP_ADDI || op == MIPS_OP_ADDIU) {
        input = r[mips_rs(word)] + mips_simm(word);
        dest = mips_rt(word);
    } else {
        // ADDU and OR are handled as register moves: for addu r4, r5, r0 the input is r5, and with
        // rt other than r0 it is rt alone.
        input = mips_rt(word) != 0 ? r[mips_rt(word)] : r[mips_rs(word)];
        dest = mips_rd(word);
    }
    g_ws_bd_from_interp = 1;
    const uint32_t output = g_psx_ws->backdrop_value(input, row.kind == 2, row.param);
    r[dest] = output;
    r[0] = 0;
    PsxTitleBackdropRegs b;
    psx_title_backdrop_regs(cpu, &b);
    g_psx_ws->backdrop_ring_note(pc, row.kind, row.param, input, output, b.count_low, b.scratch_hi, b.flag_byte,
                                 b.table, b.cursor);
    if (b.has_span) {
        g_ws_backdrop_lo = b.span_lo;
        g_ws_backdrop_hi = b.span_hi;
    }
    return true;
}

int32_t pre(CPUState* cpu, uint32_t pc, uint32_t word) {
    const uint32_t op = mips_op(word), fn = mips_funct(word);
    const bool sum = op == MIPS_OP_ADDI || op == MIPS_OP_ADDIU ||
                     (op == MIPS_OP_SPECIAL && (fn == MIPS_FN_ADDU || fn == MIPS_FN_OR));
    // The instruction kind is tested first, so the classifier runs just for the four kinds that
    // psx_ws_interp_kinds_set registers for the preload. The result 1 says that the instruction
    // has been replaced.
    return sum && g_psx_ws->backdrop_preload() && backdrop_hook(cpu, pc, word) ? 1 : 0;
}

// A branch that would be taken is not taken at a keep site with a margin;
// then the masked-reject and normal-clip records.
int32_t branch(const PsxWsInterpHooks* w, uint32_t pc, uint32_t word, uint32_t vs, int32_t taken) {
    if (taken && w->is_cull_branch_keep_site(pc) && w->x_margin() > 0) taken = 0;
    switch (mips_op(word)) {
    // REGIMM branches pass through both evaluators, the second seeing the first one's decision;
    // BNE gets only the first, BEQ neither.
    case MIPS_OP_REGIMM:
        taken = w->masked_reject_site(pc, word, vs, taken);
        return w->nclip_branch(pc, word, vs, taken);
    case MIPS_OP_BNE: return w->masked_reject_site(pc, word, vs, taken);
    case MIPS_OP_BEQ: return taken;
    default: return w->nclip_branch(pc, word, vs, taken); // BLEZ, BGTZ
    }
}

bool auto_cull_compare(const PsxWsInterpHooks* w, uint32_t pc, uint32_t uimm) {
    return w->auto_cull_on() && w->is_cull_w_imm(uimm) && w->cull_site(pc);
}

uint32_t special(const PsxWsInterpHooks* w, CPUState* cpu, uint32_t pc, uint32_t word, uint32_t vs, uint32_t vt,
                 uint32_t res) {
    const uint32_t rs = mips_rs(word);
    switch (mips_funct(word)) {
    case MIPS_FN_SUB: case MIPS_FN_SUBU:
        // With r0 as rs the instruction is a negation, and the margin lowers it further: margin 40
        // and vt 10 give -50 instead of -10.
        return rs == 0 && w->is_cull_negsub_site(pc) ? (uint32_t)-w->x_margin() - vt : res;
    case MIPS_FN_AND: {
        uint32_t vr;
        // 0 means no vertex register, and the test against 32 keeps the gpr index in range. The
        // operand that is not the vertex register becomes the first argument.
        if (g_psx_ws_sxy_cull_n > 0 && (vr = w->sxy_cull_vertex_reg(pc, word, ws_ram_reader)) != 0 && vr < 32)
            return w->cull_sxy_and(rs == vr ? vt : vs, cpu->gpr[vr]);
        return res;
    }
    case MIPS_FN_SLT:
        if (!w->cull_scale_site(pc, word, vs, vt, &res) && !w->aspect_cone_site(cpu, pc, word, res, &res))
            w->cull_keep_site(pc, word, res, &res);
        return res;
    case MIPS_FN_SLTU:
        if (!w->cull_packed_x_site(pc, word, vs, vt, &res) && !w->cull_scale_site(pc, word, vs, vt, &res) &&
            !w->cull_keep_site(pc, word, res, &res) && w->is_cull_screen_x_site(pc))
            res = w->cull_sltu_band(vs, vt);
        return res;
    default: return res;
    }
}

uint32_t post(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t vs, uint32_t vt, uint32_t res) {
    const PsxWsInterpHooks* w = g_psx_ws;
    const uint32_t op = mips_op(word), rs = mips_rs(word), rt = mips_rt(word);
    const uint32_t imm = mips_simm(word), uimm = mips_uimm(word);
    switch (op) {
    case MIPS_OP_SPECIAL: return special(w, cpu, pc, word, vs, vt, res);
    case MIPS_OP_REGIMM: {
        int32_t taken = (int32_t)res;
        const uint32_t kind = mips_regimm_kind(word);
        if (kind == MIPS_RI_BLTZ) {
            if (w->is_cull_bltz_site(pc)) taken = w->cull_bltz(vs);
            else if (w->is_cull_screen_x_site(pc)) taken = w->cull_bltz_hi(vs);
            else if (w->auto_cull_on() && bltz_auto_cull(pc, word)) taken = w->cull_bltz(vs);
        } else if (kind == MIPS_RI_BGEZ && w->is_cull_bgez_site(pc)) {
            taken = w->cull_bgez(vs);
        }
        return (uint32_t)branch(w, pc, word, vs, taken);
    }
    case MIPS_OP_BEQ: case MIPS_OP_BNE: case MIPS_OP_BLEZ: case MIPS_OP_BGTZ:
        return (uint32_t)branch(w, pc, word, vs, (int32_t)res);
    case MIPS_OP_ADDI: case MIPS_OP_ADDIU: {
        uint32_t v;
        if (w->angle_site(pc, word, &v)) return v;
        if (op == MIPS_OP_ADDIU && rs == 0 && rt != 0 && w->is_signed_x_bound_site(pc, word))
            return w->screen_x_bound(imm);
        // A margin of 16 turns 100 into 84 at a lower-bias site and into 116 at a bias site; a PC
        // in both lists is lowered.
        if (w->is_cull_bias_lower_site(pc)) return res - (uint32_t)w->activation_margin();
        if (w->is_cull_bias_site(pc)) return res + (uint32_t)w->activation_margin();
        return res;
    }
    case MIPS_OP_SLTI:
        if (!w->aspect_cone_site(cpu, pc, word, res, &res) && !w->cull_keep_site(pc, word, res, &res)) {
            // The first matching test decides. An immediate of 0 makes SLTI a sign test, so a
            // screen-x site then shares the evaluator used for BLTZ.
            if (w->is_cull_depth_site(pc)) res = (int32_t)vs < (int32_t)w->depth_bound(imm);
            else if (uimm == 0 && w->is_cull_screen_x_site(pc)) res = w->cull_bltz_hi(vs) ? 1u : 0u;
            else if (w->is_cull_slti_lower_site(pc)) res = w->cull_slti_lower(vs, uimm);
            else if (w->is_cull_slti_site(pc) || auto_cull_compare(w, pc, uimm)) res = w->cull_slti(vs, uimm);
        }
        return res;
    case MIPS_OP_SLTIU:
        if (!w->cull_keep_site(pc, word, res, &res)) {
            // The range compare widens by two margins, one for each side: with imm 320 and margin
            // 16 the bound is 352, so a value that a bias site has already raised by 16 passes for
            // an original x from -16 to 335.
            if (w->is_cull_depth_site(pc)) res = vs < w->depth_bound(imm);
            else if (w->is_cull_vxrange_site(pc)) res = w->cull_vxrange(vs, uimm);
            else if (w->is_cull_range_site(pc)) res = vs < imm + 2u * (uint32_t)w->activation_margin();
            else if (w->is_cull_screen_x_site(pc) || auto_cull_compare(w, pc, uimm)) res = w->cull_sltiu(vs, uimm);
        }
        return res;
    case MIPS_OP_ORI:
        return rs == 0 && rt != 0 && w->is_signed_x_bound_site(pc, word) ? w->screen_x_bound(uimm) : res;
    case MIPS_OP_LUI:
        if (w->is_signed_x_bound_site(pc, word)) return w->player_x_bound(uimm << 16);
        if (w->is_cull_screen_x_site(pc)) return w->cull_lui_hi(uimm);
        return res;
    case MIPS_OP_LH: case MIPS_OP_LHU:
        return w->is_cull_clip_edge_x_load_site(pc) ? w->clip_edge_x(res, w->clip_edge_width()) : res;
    case MIPS_OP_LW:
        if (w->is_local_viewport_width_site(pc)) return w->local_viewport_width(res);
        if (w->is_cull_plane_nx_site(pc)) return w->plane_nx(res);
        if (w->is_cull_xclip_load_site(pc)) return w->xclip_bound(res);
        if (w->is_cull_clip_edge_x_load_site(pc)) return w->clip_edge_x(res, w->clip_edge_width());
        return res;
    case MIPS_OP_SH: {
        // the backdrop's x stores; an unchanged half keeps the whole register
        const uint16_t h = w->is_backdrop_site(pc) ? (uint16_t)w->backdrop_x((int16_t)(uint16_t)res) : (uint16_t)res;
        // An unchanged half returns res whole, for example 0x00010050; a half changed from 0x0050
        // to 0x0060 returns 0x00000060, which is enough for a halfword store.
        return h == (uint16_t)res ? res : h;
    }
    default: return res;
    }
}

const InterpPcHookRow kRow = {pre, post};

// The shift has to be 64-bit: ADDU's function code is 33, beyond the range of a 32-bit constant.
constexpr uint64_t bit(uint32_t k) { return 1ull << k; }

} // namespace

void psx_ws_interp_live_set(int32_t on) {
    g_psx_ws_interp_live = on ? 1 : 0;
    interp_pc_hooks_row_set(INTERP_PC_WIDESCREEN, on ? &kRow : nullptr);
    // The cache keys hold no trace of the installed row, so switching off is what drops answers
    // given under an earlier configuration.
    if (!on) memset(&s_ws, 0, sizeof s_ws); // the classifications start over
}

// These kinds must cover what pre and the automatic paths of post handle, because detected
// instructions are in no site list. REGIMM is registered as a whole, and post narrows it to BLTZ.
// Two zero arguments pass empty masks.
void psx_ws_interp_kinds_set(int32_t auto_cull, int32_t backdrop_preload) {
    uint64_t ops = 0, fns = 0;
    if (auto_cull) ops |= bit(MIPS_OP_REGIMM) | bit(MIPS_OP_SLTI) | bit(MIPS_OP_SLTIU);
    if (backdrop_preload) {
        ops |= bit(MIPS_OP_ADDI) | bit(MIPS_OP_ADDIU);
        fns |= bit(MIPS_FN_ADDU) | bit(MIPS_FN_OR);
    }
    interp_pc_hooks_kinds_set(INTERP_PC_WIDESCREEN, ops, fns);
}

void psx_ws_interp_sites_set(uint32_t list, const uint32_t* pcs, uint32_t count) {
    interp_pc_hooks_list_set(INTERP_PC_WIDESCREEN, list, pcs, count);
}

void psx_ws_interp_sites_clear(void) { interp_pc_hooks_clear(INTERP_PC_WIDESCREEN); }
