// Calls and includes the lower area: refused unless high's DEPS name low.
#include "low/low.h"

extern "C" int psx_area_probe_high(void) { return psx_area_probe_low() + 1; }
