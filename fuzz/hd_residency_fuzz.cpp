// Residency records: any bytes are refused or give a payload inside them,
// exactly the bytes behind the header, and a record rebuilt from that
// payload is accepted again with the same bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "textures/hd_texture_residency.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    uint32_t identity, crc;
    memcpy(&identity, data, 4);
    memcpy(&crc, data + 4, 4);
    data += 8;
    size -= 8;
    size_t n = 1;
    const uint8_t* payload = hd_residency_payload(data, size, identity, crc, &n);
    if (!payload) {
        if (n != 0) abort();
        return 0;
    }
    if (payload != data + kHdResidencyHeader || n != size - kHdResidencyHeader) abort();
    size_t built_size = 0;
    uint8_t* built = hd_residency_build(identity, crc, payload, n, &built_size);
    if (!built) abort();
    if (built_size != size || memcmp(built, data, size) != 0) abort();
    free(built);
    return 0;
}
