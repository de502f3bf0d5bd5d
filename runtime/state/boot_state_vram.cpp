// VRAM in the state blob. Compressing saves read VRAM back through the render
// back end; raw saves (rewind, the self-check) keep a mirror that only the
// rows marked dirty since the last save refresh.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram_dirty.h"
#include "state/boot_state_internal.h"

namespace {

// Builds the VRAM section of a state blob and tracks how much of it the last save had to copy.
// write_vram_section picks between a full read back into a temporary buffer and the static mirror,
// which refresh_mirror first brings up to date. The mirror is usable only while the GPU's dirty
// marks cover the changes made since its last refresh, so the code that fills it also clears the
// marks. A load fills the mirror from the loaded bytes, and a reset invalidates it.
constexpr int kRows = 512;
constexpr size_t kRowBytes = 2048;

uint16_t s_vram_mirror[1024 * 512];
bool s_vram_mirror_valid;
uint32_t s_last_vram_dirty_rows = kRows;
int s_last_vram_incremental;

// Leaves the mirror and the dirty marks alone, so the next raw save still finds the rows changed
// since the mirror's last refresh. A failed allocation returns 0 and keeps the previous counters.
int write_whole_readback(BsWriter* w)
{
    uint16_t* tmp = (uint16_t*)malloc(BS_VRAM_BYTES);
    if (!tmp)
        return 0;
    gr_vram_transfer_out(0, 0, 1024, 512, tmp);
    const int ok = boot_state::write_section(w, BS_VRAM, tmp, BS_VRAM_BYTES);
    free(tmp);
    s_last_vram_dirty_rows = kRows;
    s_last_vram_incremental = 0;
    return ok;
}

void refresh_mirror()
{
    const int count = gpu_vram_dirty_row_count();
    s_last_vram_dirty_rows = (uint32_t)count;
    const uint16_t* vram = gpu_get_vram();
    if (!vram) {
        gr_vram_transfer_out(0, 0, 1024, 512, s_vram_mirror);
        s_vram_mirror_valid = true;
        s_last_vram_dirty_rows = kRows;
        s_last_vram_incremental = 0;
    } else if (!s_vram_mirror_valid || count > 511) {
        memcpy(s_vram_mirror, vram, BS_VRAM_BYTES);
        s_vram_mirror_valid = true;
        s_last_vram_incremental = 0;
    } else if (count == 0) {
        s_last_vram_incremental = 1;
    } else {
        // One bit per row, 64 rows to a word: row 70 is bit 6 of mask[1].
        const uint64_t* mask = gpu_vram_dirty_mask();
        for (int r = 0; r < kRows; ++r)
            if (mask[r >> 6] & (1ull << (r & 63)))
                memcpy(s_vram_mirror + r * 1024, vram + r * 1024, kRowBytes);
        s_last_vram_incremental = 1;
    }
    if (gpu_vram_dirty_verify_enabled()) {
        uint16_t* check = (uint16_t*)malloc(BS_VRAM_BYTES);
        if (check) {
            gr_vram_transfer_out(0, 0, 1024, 512, check);
            if (memcmp(check, s_vram_mirror, BS_VRAM_BYTES) != 0) {
                fprintf(stderr, "kelvanite: VRAM dirty VERIFY FAIL dirty_rows=%u incr=%d \xe2\x80\x94 forcing full mirror\n",
                        s_last_vram_dirty_rows, s_last_vram_incremental);
                memcpy(s_vram_mirror, check, BS_VRAM_BYTES);
                s_last_vram_dirty_rows = kRows;
                s_last_vram_incremental = 0;
            }
            free(check);
        }
    }
    // Must come last, because the row copy above reads the marks.
    gpu_vram_dirty_clear();
}

} // namespace

namespace boot_state {

int write_vram_section(BsWriter* w)
{
    if (!w->raw || !gpu_vram_dirty_tracking())
        return write_whole_readback(w);
    refresh_mirror();
    return write_section(w, BS_VRAM, s_vram_mirror, BS_VRAM_BYTES);
}

void vram_mirror_after_load(const uint8_t* vram_bytes)
{
    if (gpu_vram_dirty_tracking()) {
        memcpy(s_vram_mirror, vram_bytes, BS_VRAM_BYTES);
        s_vram_mirror_valid = true;
        gpu_vram_dirty_clear();
    } else {
        // Forces a full copy if tracking is switched on before a later raw save.
        s_vram_mirror_valid = false;
    }
}

} // namespace boot_state

extern "C" {

uint32_t boot_state_last_vram_dirty_rows(void) { return s_last_vram_dirty_rows; }
int boot_state_last_vram_incremental(void) { return s_last_vram_incremental; }

void boot_state_vram_mirror_reset(void)
{
    s_vram_mirror_valid = false;
    s_last_vram_dirty_rows = kRows;
    s_last_vram_incremental = 0;
}

} // extern "C"
