// What the native side of the overlay loader asks of areas above it (netplay
// state, the geometry coprocessor's replay sandbox) through a row their
// owners install. The neutral row is a program without netplay whose
// geometry unit keeps no state outside the CPU record.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A complete row: every entry set.
typedef struct OverlayNeighbours {
    // 1 while netplay re-simulates frames (no module is loaded then)
    int32_t (*netplay_resimulating)(void);
    // the geometry unit's side effects outside the CPU record are sandboxed
    // between begin (1 = begun) and end while a shadow run's native side runs
    int32_t (*gte_replay_begin)(void);
    void (*gte_replay_end)(void);
    // closes the precision layer's speculative scope after an escape
    void (*gte_speculative_end)(void);
} OverlayNeighbours;

// Never null.
extern const OverlayNeighbours* g_overlay_nb;
// Installs a complete row; null (or a row with an empty entry) puts the
// neutral row back.
void overlay_neighbours_set(const OverlayNeighbours* row);

#ifdef __cplusplus
}
#endif
