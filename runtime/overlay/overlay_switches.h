// How the overlay loader reads its PSX_OVERLAY_* switches from the switch
// table: the three rules its settings use, in one place.
#pragma once
#include <stdint.h>

#include "config/psx_switches.h"

// Set, not empty and not starting with "0".
int overlay_switch_flag(PsxSwitchId id);
// Set and not empty: its number (automatic base: decimal, "0x" hexadecimal,
// leading "0" octal) in out, 1; otherwise 0.
int overlay_switch_number(PsxSwitchId id, uint32_t* out);
// Set and its first character is one of chars.
int overlay_switch_starts_with(PsxSwitchId id, const char* chars);
