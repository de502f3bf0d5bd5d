// The lower area of the dependency check's fixture.
#pragma once

extern "C" int psx_area_probe_low(void);
