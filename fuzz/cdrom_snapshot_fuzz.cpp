// The drive's save-state record: restore any bytes. The reader must agree
// with the validation; a refused record changes nothing; an accepted one
// saves to a record that restores and saves again to the same bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "devices/cdrom/cdrom.h"

namespace {

std::vector<uint8_t> save()
{
    std::vector<uint8_t> out(cdrom_snapshot_bytes());
    cdrom_snapshot_write(out.data());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        cdrom_init(nullptr);
        return true;
    }();
    (void)ready;
    const uint32_t n = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)size;
    const std::vector<uint8_t> before = save();
    const int valid = cdrom_snapshot_validate(data, n);
    const int read = cdrom_snapshot_read(data, n);
    if (read != valid) abort();
    if (!read) {
        if (save() != before) abort(); // a refusal changed the drive
        return 0;
    }
    const std::vector<uint8_t> once = save();
    if (!cdrom_snapshot_read(once.data(), (uint32_t)once.size())) abort();
    if (save() != once) abort();
    if (!cdrom_snapshot_read(before.data(), (uint32_t)before.size())) abort();
    return 0;
}
