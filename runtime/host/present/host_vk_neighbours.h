// What the present step, the software presenter, the pause loops, the
// frame pacer, the VBlank frame, the aspect and resolution settings, the
// screenshot and the loaders ask of the Vulkan presenter: whether it is
// active, its present mode, the CPU picture, the VRAM and wide paths, the
// blank frame, the display aspect and the restage after a load. The
// neutral row answers as a build without the presenter: inactive, nothing
// shown, no wide path.
#pragma once
#include <stdint.h>

typedef struct HostVkNeighbours {
    int (*vk_active)(void);
    void (*vk_set_present_mode)(int interval);
    void (*vk_present_cpu)(const uint32_t* pixels, int w, int h, int flags, int native_43);
    int (*vk_present_wide)(int x, int y, int h, int aa);
    void (*vk_present_vram)(int x, int y, int w, int h, int aa, int fit_4_3);
    void (*vk_present_blank)(void);
    void (*vk_set_display_aspect)(int num, int den);
    void (*vk_restage_vram_after_savestate)(void);
} HostVkNeighbours;

// The row in force (never null).
const HostVkNeighbours* host_vk_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_vk_neighbours_set(const HostVkNeighbours* row);
void host_vk_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostVkNeighbours* host_vk_neighbours_neutral(void);
