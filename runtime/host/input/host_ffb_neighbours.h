// What frame input asks of the JogCon's force feedback: whether it is on
// and inverted, the haptic device of a player and its effects. The neutral
// row answers as a build without it: off, no haptic device, effects
// ignored. The input wiring (host_input_install) installs its entries over
// a copy of the row in force and puts the previous row back when it is
// uninstalled.
#pragma once
#include <stdint.h>

// Force-feedback effects of the JogCon back end.
enum { HOST_FFB_CONSTANT = 0, HOST_FFB_SPRING = 1 };

typedef struct HostFfbNeighbours {
    int (*jogcon_ffb_enabled)(void);
    int (*jogcon_ffb_invert)(void);
    int (*jogcon_haptic_open)(int player, int* has_constant, int* has_spring);
    void (*jogcon_play)(int player, int effect, int level, uint32_t ms);
    void (*jogcon_stop)(int player);
} HostFfbNeighbours;

// The row in force (never null).
const HostFfbNeighbours* host_ffb_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_ffb_neighbours_set(const HostFfbNeighbours* row);
void host_ffb_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostFfbNeighbours* host_ffb_neighbours_neutral(void);
