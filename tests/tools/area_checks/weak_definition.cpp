// A weak definition of ours: the weak check must refuse it.
extern "C" __attribute__((weak)) int psx_area_probe_weak(void) { return 0; }
