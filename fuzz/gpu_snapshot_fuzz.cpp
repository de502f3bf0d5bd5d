// GPU snapshot records (the GPU section of a save state): any bytes may be
// offered; an accepted record must save back to bytes that load again and
// save identically.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "gpu/gpu_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (gpu_init(), true);
    (void)ready;
    gpu_reset_state(0);
    if (!gpu_snapshot_read(data, size)) return 0;
    std::vector<uint8_t> first(gpu_snapshot_bytes()), second(gpu_snapshot_bytes());
    if (!gpu_snapshot_write(first.data())) abort();
    if (!gpu_snapshot_read(first.data(), first.size())) abort();
    if (!gpu_snapshot_write(second.data())) abort();
    if (first != second) abort();
    return 0;
}
