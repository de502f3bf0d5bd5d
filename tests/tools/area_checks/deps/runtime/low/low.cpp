/*
 * Supplies the constant 1 that the higher area's function builds on.
 */
#include "low/low.h"

extern "C" int psx_area_probe_low(void) { return 1; }
