// VRAM dirty-row bitmap. Nothing in this program turns tracking on, but the
// save-state writer and netplay digest ask it which rows to store or hash.
#include "gpu/gpu_vram_dirty.h"

#include "config/psx_switches.h"

namespace {

// One bit per VRAM row, 64 rows to a word. s_all lets the queries answer "everything" without
// reading the bits, and the calls that raise it fill the bits too. With tracking off the queries
// also report every row dirty, so their callers skip nothing.
uint64_t s_mask[8];
int s_all = 1;

void set_every_bit(uint64_t value) {
    for (uint64_t& w : s_mask) w = value;
}

}  // namespace

extern "C" {

int g_psx_vram_dirty_tracking = 0;

void gpu_vram_dirty_set_tracking(int on) {
    if (on) {
        g_psx_vram_dirty_tracking = 1;
        s_all = 1;
        set_every_bit(~0ull);
    } else {
        g_psx_vram_dirty_tracking = 0;
        s_all = 0;
        set_every_bit(0);
    }
}

int gpu_vram_dirty_tracking(void) { return g_psx_vram_dirty_tracking; }

// Does not test the tracking flag itself. Rows wrap at 512: row 130 is bit 2 of word 2, row 513 is
// row 1.
void gpu_vram_dirty_mark_row_impl(int row) {
    const unsigned r = static_cast<unsigned>(row) & 511u;
    s_mask[r >> 6] |= 1ull << (r & 63u);
}

void gpu_vram_dirty_mark_rows(int first, int count) {
    if (!g_psx_vram_dirty_tracking || count <= 0) return;
    // Shorter spans wrap past the last row: first 510 with count 4 marks 510, 511, 0 and 1.
    if (count > 511) {
        s_all = 1;
        set_every_bit(~0ull);
        return;
    }
    for (int i = 0; i < count; ++i) gpu_vram_dirty_mark_row_impl(first + i);
}

void gpu_vram_dirty_mark_rect(int x, int y, int w, int h) {
    (void)x;
    if (!g_psx_vram_dirty_tracking || w < 1 || h < 1) return;
    gpu_vram_dirty_mark_rows(y, h);
}

void gpu_vram_dirty_mark_all(void) {
    if (!g_psx_vram_dirty_tracking) return;
    s_all = 1;
    set_every_bit(~0ull);
}

// Returns 0, with nothing cleared, when tracking is off.
int gpu_vram_dirty_clear(void) {
    if (g_psx_vram_dirty_tracking) {
        s_all = 0;
        set_every_bit(0);
    }
    return g_psx_vram_dirty_tracking;
}

int gpu_vram_dirty_any(void) {
    if (!g_psx_vram_dirty_tracking || s_all) return 1;
    for (uint64_t w : s_mask)
        if (w) return 1;
    return 0;
}

int gpu_vram_dirty_row_count(void) {
    if (!g_psx_vram_dirty_tracking || s_all) return 512;
    int n = 0;
    for (uint64_t w : s_mask) n += __builtin_popcountll(w);
    return n;
}

// Read it as a row list while tracking is on: switching tracking off zeroes the words, although
// the row count then says 512.
const uint64_t* gpu_vram_dirty_mask(void) { return s_mask; }

int gpu_vram_dirty_verify_enabled(void) {
    return (int)psx_switch(PSX_SW_NET_VRAM_DIRTY_VERIFY);
}

}  // extern "C"
