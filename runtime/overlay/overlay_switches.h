// How the overlay loader reads its PSX_OVERLAY_* environment switches: the
// three rules its settings use, in one place.
#pragma once
#include <stdint.h>

// Set, not empty and not starting with "0".
int overlay_switch_flag(const char* name);
// Set and not empty: its number with automatic base (decimal, "0x"
// hexadecimal, leading "0" octal) in out, 1; otherwise 0.
int overlay_switch_number(const char* name, uint32_t* out);
// Set and its first character is one of chars.
int overlay_switch_starts_with(const char* name, const char* chars);
