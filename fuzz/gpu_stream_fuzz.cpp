// The GP0/GP1 word stream after gpu_init, five bytes an item: a tag and a
// little-endian word. Tags 0-4 write GP0, 5 GP1, 6 reads GPUREAD, 7 reads
// GPUSTAT. Nothing a stream does may crash, and every state it reaches
// passes the snapshot round trip; the display is read out at the end.
#include <stdint.h>

#include "gpu_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gpu_init();
    for (size_t i = 0; i + 5 <= size; i += 5) {
        const uint32_t w = data[i + 1] | data[i + 2] << 8 | data[i + 3] << 16 | (uint32_t)data[i + 4] << 24;
        switch (data[i] & 7) {
        case 5: psxfuzz::gp1_word(w); break;
        case 6: (void)gpu_read_gpuread(); break;
        case 7: (void)gpu_read_gpustat(); break;
        default: psxfuzz::gp0_word(w); break;
        }
    }
    psxfuzz::read_out_display();
    psxfuzz::check_round_trip();
    return 0;
}
