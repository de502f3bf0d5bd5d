// The neutral row of the Vulkan presenter's neighbour table.
#include "host/present/host_vk_neighbours.h"

namespace {

// Keeps one pointer to the table in force, which starts at a constant table of do-nothing
// functions, so callers can use its entries without testing them for null.
int no() { return 0; }
void nothing() {}
void ignore_int(int) {}
void ignore_two(int, int) {}
void ignore_present(const uint32_t*, int, int, int, int) {}
int no_wide(int, int, int, int) { return 0; }
void ignore_rect(int, int, int, int, int, int) {}

const HostVkNeighbours kNeutral = {
    .vk_active = no,
    .vk_set_present_mode = ignore_int,
    .vk_present_cpu = ignore_present,
    .vk_present_wide = no_wide,
    .vk_present_vram = ignore_rect,
    .vk_present_blank = nothing,
    .vk_set_display_aspect = ignore_two,
    .vk_restage_vram_after_savestate = nothing,
};

const HostVkNeighbours* s_row = &kNeutral;

} // namespace

const HostVkNeighbours* host_vk_neighbours(void) { return s_row; }
// Only the pointer is stored, so later changes to the caller's row take effect without another
// call.
void host_vk_neighbours_set(const HostVkNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_vk_neighbours_reset(void) { s_row = &kNeutral; }
const HostVkNeighbours* host_vk_neighbours_neutral(void) { return &kNeutral; }
