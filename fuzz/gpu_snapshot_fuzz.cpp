// GPU snapshot record after gpu_init: a refused read changes nothing; an
// accepted one re-saves to the same bytes (the 24-bit hold word in its
// marked form). An input shorter than the whole record starts with the
// registers alone, as older states hold them, which load with the palette
// cache empty. The words after the record then go through GP0 on the
// loaded state, and the display is read out as a presenter would.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "gpu_fuzz_support.h"

namespace {

// A record of the registers alone: the presentation words (the hold word
// second) at its end, where the whole record has its palette cache.
constexpr size_t kRegisterBytes = 288, kPalette = 276;

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gpu_init();
    psxfuzz::gp0_word(0xE1000205u);  // something a refused read must keep
    const size_t n = gpu_snapshot_bytes();
    const std::vector<uint8_t> before = psxfuzz::gpu_record();
    const size_t record = size >= n ? n : (size >= kRegisterBytes ? kRegisterBytes : size);
    const int accepted = gpu_snapshot_read(data, record);
    const std::vector<uint8_t> after = psxfuzz::gpu_record();
    if (!accepted) {
        if (after != before) {
            fprintf(stderr, "gpu: a refused record changed the registers\n");
            abort();
        }
        return 0;
    }
    // The registers alone re-save with an empty palette cache before their
    // presentation words.
    std::vector<uint8_t> expect(data, data + record);
    if (record == kRegisterBytes) expect.insert(expect.begin() + kPalette, n - kRegisterBytes, 0);
    const size_t hold_at = n - 8;
    const uint32_t hold = get32(expect.data() + hold_at);
    const uint32_t skip = (hold & 0x200u) ? (hold >> 8) & 1 : ((hold & 0x1FFu) ? 1 : 0);
    const uint32_t marked = (hold & 0xFFu) | skip << 8 | 0x200u;
    for (int i = 0; i < 4; ++i) expect[hold_at + i] = (uint8_t)(marked >> (8 * i));
    if (after != expect) {
        size_t at = 0;
        while (after[at] == expect[at]) ++at;
        fprintf(stderr, "gpu: an accepted record re-saves differently from byte %zu on\n", at);
        abort();
    }
    psxfuzz::read_out_display();
    for (size_t i = record; i + 4 <= size; i += 4) psxfuzz::gp0_word(get32(data + i));
    (void)gpu_read_gpuread();
    psxfuzz::read_out_display();
    psxfuzz::check_round_trip();
    return 0;
}
