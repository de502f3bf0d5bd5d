// The resident sector feed: the mod runtime's resident disc cache holds
// disc files in host memory and shortens loads through two calls, one that
// hands over the next sector of a running ReadN now instead of after the
// sector delay, and one that finishes a whole ReadN whose sectors the cache
// has already copied into guest RAM. Both take only a quiet double-speed
// ReadN whose state they can reproduce exactly, and only sectors proven to
// be the mounted disc's own data; anything else is refused untouched and
// the read goes on as the console would run it.
#include <string.h>

#include "core/dma.h"
#include "devices/cdrom/cdrom_internal.h"

namespace cdrom_internal {
namespace {

constexpr int32_t kMaxLba = 0x7FFFFF00;

uint8_t s_raw[2352];

int32_t read_lba() { return (cd.read_min * 60 + cd.read_sec) * 75 + cd.read_sect - 150; }

// A plain double-speed ReadN with nothing in flight between the drive and
// the guest.
bool plain_data_read()
{
    return !cd_no_disc() && cd.reading && cd.read_cmd == kCmdReadN && (cd.mode_reg & 0xDF) == 0x80 &&
           !cd.xa_stream_active && !cd.cdda_playing && !cd.setloc_pending && cd.irq_flag == 0 &&
           !cd.pending_dataready && cd.pending_present_due == 0 && !cd.pending.armed && !cd.queued_cmd.valid &&
           cd.param_count == 0 && cd.response_read >= cd.response_count && !dma_cdrom_transfer_active();
}

// The image's sector at lba (into s_raw) is a Form 1 data sector holding
// exactly the host copy.
bool proven(int32_t lba, const void* data)
{
    if (!iso_read_raw_sector(iso_handle, lba, s_raw, sizeof s_raw)) return false;
    return s_raw[15] == 2 && memcmp(s_raw + 16, s_raw + 20, 4) == 0 && (s_raw[18] & 0x6E) == 0x08 &&
           memcmp(s_raw + 24, data, 2048) == 0;
}

bool header_at(int32_t lba)
{
    const uint32_t a = (uint32_t)lba + 150;
    return s_raw[12] == cd_bcd(a / 4500) && s_raw[13] == cd_bcd(a / 75 % 60) && s_raw[14] == cd_bcd(a % 75);
}

bool lba_on_disc(int32_t lba) { return lba >= 0 && lba <= kMaxLba && (uint32_t)lba < iso_sector_count(iso_handle); }

// The state a completed resident read leaves in 2340-byte mode: the last
// sector's header and data taken, its 280 trailing bytes still in the FIFO.
bool after_resident_read(int32_t lba)
{
    const CdSectorSlot& fifo = cd.s_data_fifo;
    return cd.mode_reg == 0xA0 && fifo.size == kSectorBytes && fifo.consumed == 2060 && cd.last_sector_mode == 0xA0 &&
           cd.last_sector_have_raw && cd.last_sector_lba >= 0 && lba == cd.last_sector_lba + 1;
}

} // namespace
} // namespace cdrom_internal

using namespace cdrom_internal;

extern "C" {

int cdrom_resident_feed_sector(int32_t lba, const void* data)
{
    if (!data || !lba_on_disc(lba)) return 0;
    if (!plain_data_read() || cd.xa_data_end_pending || cd.cdda_data_end_pending) return 0;
    if (read_lba() != lba) return 0;
    if (slot_unread(cd.s_data_fifo) && !after_resident_read(lba)) return 0;
    if (!proven(lba, data) || !header_at(lba)) return 0;

    const uint64_t now = cd_now();
    cd_timing_open_at(lba, cd.timing_next_due ? cd.timing_next_due : now);
    deliver_read_sector_with_raw(s_raw);
    cd_timing_mark(kTimingData | kTimingArmed, now);
    cd.s_accel_block_accum = 0;
    const int32_t p = sector_period();
    int32_t delay = (cd.xa_stream_active || (cd.mode_reg & 0x48)) ? p : accel_read_delay(p);
    if (delay < kAccelFloor) delay = kAccelFloor;
    cd.read_delay = delay;
    cd.timing_next_due = now + (uint64_t)delay;
    trace_cdrom('H', (uint32_t)lba, 1, 0);
    cd_schedule_changed();
    return 1;
}

int cdrom_resident_complete_read(int32_t lba, int32_t count, const void* last_data, cdrom_resident_copy_fn copy,
                                 void* user)
{
    if (!last_data || !copy || count <= 0 || cd_no_disc() || !lba_on_disc(lba)) return 0;
    const uint32_t sectors = iso_sector_count(iso_handle);
    if ((uint32_t)count > (uint32_t)(kMaxLba - lba) || (uint32_t)count > sectors - (uint32_t)lba) return 0;
    if (!plain_data_read() || lba != cd.s_setloc_lba || lba != read_lba()) return 0;
    if (slot_unread(cd.s_data_fifo)) return 0;
    const int32_t last = lba + count - 1;
    if (!proven(last, last_data)) return 0;
    uint8_t raw[2352]; // the callback may feed the drive meanwhile
    memcpy(raw, s_raw, sizeof raw);
    if (!copy(user)) return 0;

    // The read is over: the guest finds its data in RAM and the drive idle
    // with the last sector taken from the FIFO. The status keeps bit 5.
    stop_read();
    cd.s_data_fifo = CdSectorSlot{};
    clear_ring();
    cd.request_reg &= 0x7F;
    const bool whole = (cd.mode_reg & 0x20) != 0;
    const int32_t len = whole ? kSectorBytes : 2048;
    const int32_t s = count % kRingSlots;
    CdSectorSlot& slot = cd.s_sector_ring[s];
    memset(slot.data, 0, sizeof slot.data);
    memcpy(slot.data, whole ? raw + 12 : raw + 24, (size_t)len);
    slot.size = slot.consumed = len;
    cd.s_ring_write = cd.s_ring_read = s;
    cd.s_data_fifo = slot;
    cd.s_data_fifo.consumed = whole ? 2060 : 2048;
    cd.request_reg |= 0x80;

    memcpy(cd.last_sector_buffer, slot.data, kSectorBytes);
    cd.last_sector_lba = last;
    cd.last_sector_size = len;
    cd.last_sector_frame = (int32_t)cd_frame();
    cd.last_sector_mode = cd.mode_reg;
    cd.last_sector_have_raw = 1;
    cd.last_sector_raw_mode = raw[15];
    cd.last_sector_xa_file = raw[16];
    cd.last_sector_xa_channel = raw[17];
    cd.last_sector_xa_submode = raw[18];
    cd.last_sector_xa_coding = raw[19];

    const int32_t next = lba + count + 150;
    cd.read_min = next / 4500;
    cd.read_sec = next / 75 % 60;
    cd.read_sect = next % 75;
    cd.setloc_pending = 0;
    cd_history_sector(1, 0);
    trace_cdrom('H', (uint32_t)lba, (uint32_t)count, 0);
    cd_schedule_changed();
    return 1;
}

} // extern "C"
