// Motion decoder snapshots from save states: any bytes are accepted only as
// a decoder that writes itself back unchanged and keeps working; refused
// bytes change nothing.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "devices/mdec/mdec.h"

namespace {

std::vector<uint8_t> snapshot()
{
    std::vector<uint8_t> s(mdec_snapshot_bytes());
    mdec_snapshot_write(s.data());
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        mdec_init();
        ready = true;
    }
    mdec_write(0x1F801824u, 0x80000000u);
    const std::vector<uint8_t> before = snapshot();
    const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)size;
    const int valid = mdec_snapshot_validate(data, length);
    if (mdec_snapshot_read(data, length) != valid) abort();
    if (!valid) {
        if (snapshot() != before) abort();
        return 0;
    }
    // what was read writes back as the same record, but for the version,
    // the reserved bytes 52..59 (written as zero) and the colour age
    const std::vector<uint8_t> after = snapshot();
    if (after.size() < 340 || after.size() > size) abort();
    if (memcmp(after.data() + 4, data + 4, 48) != 0 || memcmp(after.data() + 60, data + 60, 272) != 0) abort();
    if (memcmp(after.data() + 340, data + 340, after.size() - 340) != 0) abort();
    // the restored decoder takes input and drains output within its buffers
    uint32_t words[64];
    for (uint32_t i = 0; i < 64; ++i) words[i] = 0xFE00FE00u ^ (i * 0x9E3779B9u);
    for (int round = 0; round < 4; ++round) {
        mdec_dma_write_words(words, 64);
        uint32_t out[256];
        while (mdec_dma_read_words(out, 256) == 256) {
        }
        (void)mdec_read(0x1F801824u);
    }
    return 0;
}
