// The registrations behind the mods' controller sources and pad transforms,
// as the controller port's sampling reads them (atomically: sampling may run
// while a mod changes them).
#pragma once
#include <stdint.h>

#include "psx_mod_host.h"

typedef struct ModControllerSourceView {
    VUDIvoControllerSourceFn source;
    int connected;
    int released; // a source was removed: the next sample gives neutral input
    int cache_valid;
    uint32_t bad_samples;
} ModControllerSourceView;

typedef struct ModPadTransformView {
    VUDIvoPadTransform transform;
    int active;
    int released;
    uint32_t bad_results;
} ModPadTransformView;

// Copies of player 0's or 1's registration; 0 for another player.
int mod_controller_source_view(int player, ModControllerSourceView* out);
int mod_pad_transform_view(int player, ModPadTransformView* out);
// The sampling's bookkeeping: the removal flag is taken once.
int mod_controller_source_take_release(int player);
int mod_pad_transform_take_release(int player);
void mod_controller_source_note_bad_sample(int player);
void mod_pad_transform_note_bad_result(int player);
void mod_controller_source_set_cache_valid(int player, int valid);
// Drops every source and transform a mod installed.
void mod_controller_source_reset(void);
void mod_pad_transform_reset(void);
