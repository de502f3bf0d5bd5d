// Automatic cull detection: the screen-size immediates, the compare and
// branch patterns of a screen-space cull, and the per-address verdicts
// kept until the code at the address changes.
#include "core/dirty_ram.h"
#include "gpu/ws_internal.h"
#include "psx_memory.h"

namespace ws {

namespace {

struct Imms {
    int32_t v[8];
    int32_t n;
};
// A cached answer counts only while pc, gen and word all still match; pc 0 marks an empty row.
struct Verdict {
    uint32_t pc, gen, word;
    uint8_t verdict;
};

// Starts with the usual screen sizes and their neighbours; gpu_ws_set_cull_imms can replace either
// list.
struct AutoCull {
    Imms w = {{320, 321}, 2}, h = {{224, 241}, 2};
    Verdict cache[8192];
};
AutoCull s_auto;

// Opcodes 0x0A and 0x0B are slti and sltiu, whose low 16 bits hold the constant compared against.
bool is_compare(uint32_t word) { return (word >> 26) == 0x0A || (word >> 26) == 0x0B; }
bool in(const Imms& l, uint32_t v) {
    for (int i = 0; i < l.n; ++i)
        if ((uint32_t)l.v[i] == v) return true;
    return false;
}
bool width_compare(uint32_t word) { return is_compare(word) && in(s_auto.w, word & 0xFFFFu); }

void copy(Imms& l, const int32_t* values, int n) {
    // A null or empty list leaves the current values in place, so width and height can be set
    // separately.
    if (!values || n < 1) return;
    if (n > 8) n = 8;
    for (int i = 0; i < n; ++i) l.v[i] = values[i];
    l.n = n;
}

}  // namespace

void auto_cull_reset() { s_auto = AutoCull{}; }

uint32_t ram_word(uint32_t address) {
    // Masked to the RAM size and word-aligned, then assembled byte by byte so the result does not
    // depend on the host's byte order.
    const uint8_t* b = g_psx_ram + (address & g_psx_ram_mask & ~3u);
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

}  // namespace ws

using namespace ws;

extern "C" {

void gpu_ws_set_cull_imms(const int32_t* w_values, int w_count, const int32_t* h_values, int h_count) {
    copy(s_auto.w, w_values, w_count);
    copy(s_auto.h, h_values, h_count);
}

int32_t psx_ws_is_cull_w_imm(uint32_t v) { return in(s_auto.w, v); }

void gpu_ws_set_auto_hooks(int cull, int backdrop) {
    g_cfg.auto_cull = cull != 0;
    g_cfg.auto_backdrop = backdrop != 0;
    psx_ws_interp_kinds_set(g_cfg.auto_cull, g_cfg.auto_backdrop);
}

int32_t psx_ws_auto_cull_on(void) { return g_cfg.auto_cull; }

// Needs a width and a height compare among the same words, such as slti with 320 and slti with
// 224; one alone is too common to count. A value in both lists counts as width.
int32_t psx_ws_func_has_screen_cull(const uint32_t* words, int n) {
    bool w = false, h = false;
    for (int i = 0; i < n; ++i) {
        if (!is_compare(words[i])) continue;
        const uint32_t imm = words[i] & 0xFFFFu;
        if (in(s_auto.w, imm)) w = true;
        else if (in(s_auto.h, imm)) h = true;
        if (w && h) return 1;
    }
    return 0;
}

// Recognises the left-edge branch of a cull in two shapes: bltz with a width compare in its delay
// slot, or addu d,a,b, then bltz d, then subu of the same a and b leading to a width compare.
int32_t psx_ws_cull_bltz_at(const uint32_t* words, int n, int i) {
    if (i < 0 || i >= n || (words[i] & 0xFC1F0000u) != 0x04000000u) return 0;
    if (i + 1 < n && width_compare(words[i + 1])) return 1;
    if (i == 0) return 0;
    const uint32_t add = words[i - 1];
    if ((add >> 26) != 0 || (add & 63) != 0x21 || ((add >> 11) & 31) != ((words[i] >> 21) & 31)) return 0;
    // The subu may be up to four words after the branch, and the compare one or two words after
    // that.
    for (int k = i + 1; k <= i + 4 && k < n; ++k) {
        const uint32_t sub = words[k];
        if ((sub >> 26) != 0 || (sub & 63) != 0x23) continue;
        if (((sub >> 21) & 31) != ((add >> 21) & 31) || ((sub >> 16) & 31) != ((add >> 16) & 31)) continue;
        if ((k + 1 < n && width_compare(words[k + 1])) || (k + 2 < n && width_compare(words[k + 2]))) return 1;
    }
    return 0;
}

int32_t ws_cull_site(uint32_t pc) {
    const uint32_t p = pc & 0x1FFFFFFFu;
    const uint32_t word = ram_word(p);
    // Direct-mapped by word address: two addresses 32 KiB apart share a row and evict each other.
    Verdict& row = s_auto.cache[(pc >> 2) & 0x1FFFu];
    if (row.pc == pc && row.gen == g_dirty_ram_code_gen && row.word == word && row.pc != 0) return row.verdict;
    uint32_t window[257];
    int n = 0;
    // Raising p to at least 512 first keeps the subtraction from wrapping near address 0. The full
    // window is 128 words either side plus the one at p, hence 257.
    const uint32_t start = (p > 512 ? p : 512) - 512;
    for (uint32_t a = start; a <= p + 512 && a + 4 <= g_psx_ram_size && n < 257; a += 4) window[n++] = ram_word(a);
    row = Verdict{pc, g_dirty_ram_code_gen, word, (uint8_t)(psx_ws_func_has_screen_cull(window, n) ? 1 : 0)};
    return row.verdict;
}

}  // extern "C"
