// The controller port's save-state record as outside input. A refused read
// must leave the port exactly as it was; an accepted one must write back a
// record that reads again to the same bytes, and for a full-length record
// every byte the reader does not normalise must come back unchanged.
#include <stdint.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "devices/sio/sio.h"
#include "devices/sio/sio_snapshot.h"

namespace {

std::vector<uint8_t> save()
{
    std::vector<uint8_t> b(sio_snapshot_bytes());
    sio_snapshot_write(b.data());
    return b;
}

// Bytes a full record may change on the way in: the high bytes of the type
// requests (only the low byte counts), the pad exchange when its reply
// length is impossible, lock and analog device, mouse motion and buttons
// (the reference cycles stay).
bool normalised(size_t at, const uint8_t* in)
{
    if (at == 35 || at == 37) return true;
    if (in[29] > 8 && ((at >= 13 && at < 17) || (at >= 29 && at < 32))) return true;
    if (at >= 561 && at < 565) return true;
    for (size_t base : {565u, 579u})
        if (at >= base && at < base + 6) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        sio_init();
        return true;
    }();
    (void)ready;
    const std::vector<uint8_t> before = save();
    const int valid = sio_snapshot_validate(data, size);
    const int read = sio_snapshot_read(data, size);
    if (valid != read) abort();
    if (!read) {
        if (save() != before) abort(); // refused: nothing changed
        return 0;
    }
    const std::vector<uint8_t> once = save();
    if (sio_snapshot_read(once.data(), once.size()) != 1) abort();
    if (save() != once) abort();
    if (size == once.size())
        for (size_t i = 0; i < size; ++i)
            if (once[i] != data[i] && !normalised(i, data)) abort();
    sio_init();
    return 0;
}
