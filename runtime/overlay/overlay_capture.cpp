// Overlay capture DMA hooks. The capture (snapshots, capture files, writer
// threads) is not built yet, so capture is never on and both hooks have
// nothing to do.
#include "overlay/overlay_capture.h"

void overlay_capture_before_dma(uint32_t, uint32_t) {}
void overlay_capture_on_dma(uint32_t, uint32_t, const void*) {}
