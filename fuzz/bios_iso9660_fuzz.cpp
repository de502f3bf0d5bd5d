// The stand-in BIOS's ISO 9660 walk (the shell's disc boot and the cdrom
// device share it) on a disc from the input: a path length byte, the path,
// then the sectors from LBA 16 on (the volume descriptor first; the system
// area before it reads as zeros). The drive is this file's: it serves the
// sectors one by one to the walk's consumers, fails past the disc's end as
// the drive does, and answers zeros once a sector's bytes are used up.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

extern "C" {
#include "shell.h"
}

namespace {

constexpr uint32_t kFirstLba = 16, kSector = 2048;
const uint8_t* s_disc;
size_t s_disc_size;
const uint8_t* s_sector; // the sector in the data FIFO, or null
uint32_t s_pos, s_reads;

} // namespace

extern "C" u8 cd_data_byte(void)
{
    if (!s_sector || s_pos >= kSector)
        return 0;
    return s_sector[s_pos++];
}

extern "C" int cd_read(u32 lba, u32 count, cd_sector_fn fn, void* ctx)
{
    static uint8_t zeros[kSector];
    static uint8_t tail[kSector];
    for (u32 i = 0; i < count; i++) {
        const uint64_t at = uint64_t(lba) + i;
        if (++s_reads > 4096)
            return -1; // a bound on one input's work, as a drive's time would be
        if (at < kFirstLba) {
            s_sector = zeros;
        } else {
            const uint64_t off = (at - kFirstLba) * kSector;
            if (off >= s_disc_size)
                return -1; // past the disc's end: the drive reports an error
            const size_t n = std::min<size_t>(kSector, s_disc_size - off);
            std::fill(tail, tail + kSector, 0);
            std::copy(s_disc + off, s_disc + off + n, tail);
            s_sector = tail;
        }
        s_pos = 0;
        const int go = fn(ctx, i);
        s_sector = nullptr;
        if (go <= 0)
            return go < 0 ? -1 : 0;
    }
    return 0;
}

static int count_record(void* ctx, const IsoRecord* r)
{
    // what a listing does with each record: its name is read whole, and it
    // ends inside the record
    if (r->id_len >= sizeof r->id || r->id[r->id_len] != 0)
        __builtin_trap();
    uint32_t* n = static_cast<uint32_t*>(ctx);
    for (u32 i = 0; i < r->id_len; i++)
        *n += static_cast<uint8_t>(r->id[i]);
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t len = std::min<size_t>(data[0] & 63, size - 1);
    char path[64];
    std::copy(data + 1, data + 1 + len, path);
    path[len] = 0;
    s_disc = data + 1 + len;
    s_disc_size = size - 1 - len;
    s_reads = 0;

    IsoEntry e{}, root{};
    if (iso_find(nullptr, path, &e) && (e.flags & 2))
        (void)iso_find(&e, "B;1", &e);
    if (iso_root(&root) == 0) {
        uint32_t sum = 0;
        (void)iso_scan(&root, count_record, &sum);
    }
    (void)iso_find(nullptr, "SYSTEM.CNF;1", &e);
    return 0;
}
