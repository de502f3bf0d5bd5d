// The drive's save-state record: its whole dynamic state as one fixed
// little-endian record, times stored as cycles remaining. The record grew in
// blocks ("CDF2" the sector ring, "CDF3" the pending Setloc, "CDF4" the
// volume matrices); every length up to the current one is read. A restored
// record is outside input: it is checked whole before anything is applied,
// and a refused one leaves the drive as it was.
#include <stdint.h>
#include <string.h>

#include "devices/cdrom/cdrom_internal.h"

namespace cdrom_internal {
namespace {

// The record lengths tell the layouts apart, so each must equal the sum of its fields: 4,935 + 20
// + 8 slots of 2,348 bytes make 23,739, the flag block adds 4 + 1 and the volume block 4 + 8.
constexpr uint32_t kBaseBytes = 4935;
constexpr uint32_t kCdf2Bytes = 23739;
constexpr uint32_t kCdf3Bytes = 23744;
constexpr uint32_t kCdf4Bytes = 23756;
// The 8 extra bytes are the slot's consumed and size counts, in that order, after its 2,340 data
// bytes.
constexpr uint32_t kSlotBytes = kSectorBytes + 8;

// Offsets the checks look at.
constexpr uint32_t kOffIndex = 0;
// These offsets repeat by hand what the order of writes produces: 5 bytes, four 32-bit words and
// 16 parameter bytes put the parameter count at 37. A field added or resized ahead of one of them
// would make the checks look at the wrong bytes.
constexpr uint32_t kOffParamCount = 37;
constexpr uint32_t kOffResponseRead = 57;
constexpr uint32_t kOffResponseCount = 61;
constexpr uint32_t kOffLastSectorSize = 4761;
constexpr uint32_t kOffDivisors = 4883;
constexpr uint32_t kOffCdf2 = kBaseBytes;
// Past the mark (4), the three slot indices (12) and the held-interrupt word (4).
constexpr uint32_t kOffRing = kOffCdf2 + 20;
constexpr uint32_t kOffCdf3 = kCdf2Bytes;
constexpr uint32_t kOffCdf4 = kCdf3Bytes;

constexpr uint8_t kMark2[4] = {'C', 'D', 'F', '2'};
constexpr uint8_t kMark3[4] = {'C', 'D', 'F', '3'};
constexpr uint8_t kMark4[4] = {'C', 'D', 'F', '4'};

// A bare cursor with no end check: the caller provides room for the full record. Integers go out
// low byte first whatever the host's byte order, and without alignment, which the odd field
// offsets need.
struct Writer {
    uint8_t* p;
    void bytes(const void* src, size_t n)
    {
        memcpy(p, src, n);
        p += n;
    }
    void u8(uint8_t v) { *p++ = v; }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; i++) *p++ = (uint8_t)(v >> (8 * i));
    }
    void i32(int32_t v) { u32((uint32_t)v); }
    void u64(uint64_t v)
    {
        u32((uint32_t)v);
        u32((uint32_t)(v >> 32));
    }
    void zeros(size_t n)
    {
        memset(p, 0, n);
        p += n;
    }
};

// The mirror of Writer, equally without an end check, so the record's length has to be validated
// before the first read.
struct Reader {
    const uint8_t* p;
    void bytes(void* dst, size_t n)
    {
        memcpy(dst, p, n);
        p += n;
    }
    uint8_t u8() { return *p++; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v |= (uint32_t)*p++ << (8 * i);
        return v;
    }
    int32_t i32() { return (int32_t)u32(); }
    uint64_t u64()
    {
        const uint64_t lo = u32();
        return lo | (uint64_t)u32() << 32;
    }
    void skip(size_t n) { p += n; }
};

// Assembled from single bytes because offsets such as 37 are not aligned for a 32-bit load.
uint32_t get32(const uint8_t* blob, uint32_t at)
{
    return (uint32_t)blob[at] | (uint32_t)blob[at + 1] << 8 | (uint32_t)blob[at + 2] << 16 |
           (uint32_t)blob[at + 3] << 24;
}
int32_t geti32(const uint8_t* blob, uint32_t at) { return (int32_t)get32(blob, at); }
bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Cycles until `due`, 0 when it is 0 or has passed.
uint32_t remaining(uint64_t due) { return due ? cd_until(due) : 0; }

// The read and CD audio countdowns run with the drive's service steps, which
// the clock hands the cycles since it last brought the devices up to date.
// They are stored as remaining from now, and given that lag back when
// restored, so that a restore leaves every sector on the cycle it had.
int64_t service_lag()
{
    // Example: with the clock at 1,000 and the devices last synced at 900, a read_delay of 500
    // still includes 100 cycles that have already gone by, so 400 is the true remainder.
    const uint64_t now = cd_now(), synced = psx_devices_synced_cycle();
    return psx_in_device_service || now <= synced ? 0 : (int64_t)(now - synced);
}
// Clamps instead of wrapping, since a 32-bit countdown plus or minus a 64-bit lag may leave the
// 32-bit range.
int32_t saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v; }

// ring_valid finds the two counts by their position behind the data, so their order here is part
// of the format.
void write_slot(Writer& w, const CdSectorSlot& s)
{
    w.bytes(s.data, kSectorBytes);
    w.i32(s.consumed);
    w.i32(s.size);
}

void read_slot(Reader& r, CdSectorSlot& s)
{
    r.bytes(s.data, kSectorBytes);
    s.consumed = r.i32();
    s.size = r.i32();
}

// The fields of the base layout the drive indexes or divides with.
bool base_fields_valid(const uint8_t* b)
{
    // The first two divisors may be 0, but the third value must be at least 1. The data FIFO's own
    // counts are not tested here; cdrom_snapshot_read repairs them instead of refusing the record.
    return b[kOffIndex] <= 3 && in_range(geti32(b, kOffParamCount), 0, 16) &&
           in_range(geti32(b, kOffResponseRead), 0, 16) && in_range(geti32(b, kOffResponseCount), 0, 16) &&
           in_range(geti32(b, kOffLastSectorSize), 0, kSectorBytes) && geti32(b, kOffDivisors) >= 0 &&
           geti32(b, kOffDivisors + 4) >= 0 && in_range(geti32(b, kOffDivisors + 8), 1, 4096);
}

bool ring_valid(const uint8_t* b)
{
    if (memcmp(b + kOffCdf2, kMark2, 4) != 0) return false;
    // The read slot, the write slot and the slot of the pending data-ready all index the ring.
    for (uint32_t i = 0; i < 3; i++)
        if (!in_range(geti32(b, kOffCdf2 + 4 + 4 * i), 0, kRingSlots - 1)) return false;
    // The word is stored as cycles left plus one, hence the + 1 on the limit.
    if (get32(b, kOffCdf2 + 16) > kHeldDataReadyDelay + 1) return false;
    for (uint32_t i = 0; i < (uint32_t)kRingSlots; i++) {
        const uint32_t at = kOffRing + i * kSlotBytes + kSectorBytes;
        const int32_t consumed = geti32(b, at);
        // Read as unsigned so that one comparison also refuses a negative size: -1 becomes
        // 0xFFFFFFFF, far above a sector.
        const uint32_t size = get32(b, at + 4);
        if (size > (uint32_t)kSectorBytes || consumed < 0 || (uint32_t)consumed > size) return false;
    }
    return true;
}

} // namespace
} // namespace cdrom_internal

using namespace cdrom_internal;

extern "C" {

// Gives the length of the newest layout, the one cdrom_snapshot_write produces; shorter layouts
// are accepted for reading but not written.
uint32_t cdrom_snapshot_bytes(void) { return kCdf4Bytes; }

// The order of the writes is the format: cdrom_snapshot_read must take the same fields in the same
// order and widths. The buffer needs cdrom_snapshot_bytes() bytes, and a null one is ignored.
void cdrom_snapshot_write(void* buffer)
{
    if (!buffer) return;
    Writer w{(uint8_t*)buffer};
    w.u8(cd.index_reg);
    w.u8(cd.stat_reg);
    w.u8(cd.request_reg);
    w.u8(cd.irq_enable);
    w.u8(cd.irq_flag);
    w.i32(cd.cdrom_intc_request_latched);
    w.u32(cd.cdrom_irq_generation);
    w.u32(cd.cdrom_intc_latched_generation);
    w.u32(remaining(cd.cdrom_irq_present_due));
    w.bytes(cd.param_fifo, 16);
    w.i32(cd.param_count);
    w.bytes(cd.response_fifo, 16);
    w.i32(cd.response_read);
    w.i32(cd.response_count);
    w.bytes(cd.s_data_fifo.data, kSectorBytes);
    w.i32(cd.s_data_fifo.consumed);
    // This word sits between the two counts, so the FIFO's layout differs from that of a ring slot
    // and cannot go through write_slot.
    w.u32(slot_unread(cd.s_data_fifo) ? 1 : 0);
    w.i32(cd.s_data_fifo.size);
    w.bytes(cd.last_sector_buffer, kSectorBytes);
    w.i32(cd.last_sector_lba);
    w.i32(cd.last_sector_size);
    // The reader skips these bytes; they hold the later fields at their offsets.
    w.zeros(16);
    w.u32(0); // the frame stamp means nothing in another run
    w.u8(cd.last_sector_mode);
    w.u8(cd.last_sector_have_raw);
    w.u8(cd.last_sector_raw_mode);
    w.u8(cd.last_sector_xa_file);
    w.u8(cd.last_sector_xa_channel);
    w.u8(cd.last_sector_xa_submode);
    w.u8(cd.last_sector_xa_coding);
    w.u8(cd.seek_min);
    w.u8(cd.seek_sec);
    w.u8(cd.seek_sect);
    w.i32(cd.s_setloc_lba);
    w.i32(cd.setloc_seek_far);
    w.i32(cd.reading);
    w.i32(cd.read_min);
    w.i32(cd.read_sec);
    w.i32(cd.read_sect);
    // Taken once so that both countdowns are corrected by the same amount. A countdown that is not
    // running is stored as it stands, because no cycles are being charged to it.
    const int64_t lag = service_lag();
    w.u8(cd.mode_reg);
    w.u8(cd.read_cmd);
    w.i32(cd.reading ? saturate(cd.read_delay - lag) : cd.read_delay);
    w.u8(cd.filter_file);
    w.u8(cd.filter_channel);
    w.u8(cd.cd_muted);
    w.i32(cd.cdda_playing);
    w.i32(cd.cdda_track);
    w.i32(cd.cdda_lba);
    w.i32(cd.cdda_playing ? saturate(cd.cdda_delay - lag) : cd.cdda_delay);
    w.i32(cd.cdda_data_end_pending);
    w.i32(cd.xa_data_end_pending);
    w.u64(cd.cdda_sectors_played);
    w.i32(cd.xa_hist_l[0]);
    w.i32(cd.xa_hist_l[1]);
    w.i32(cd.xa_hist_r[0]);
    w.i32(cd.xa_hist_r[1]);
    w.u8(cd.xa_stream_file);
    w.u8(cd.xa_stream_channel);
    w.u8(cd.xa_stream_coding);
    w.i32(cd.xa_stream_active);
    w.i32(g_disc_speed_divisor);
    w.i32(g_game_divisor);
    w.i32(g_instant_max_per_frame);
    w.u8(cd.pending.cmd);
    w.i32(cd.pending.armed);
    w.u32(cd.pending.armed ? remaining(cd.pending.due) : 0);
    w.i32(cd.pending.scheduled);
    w.u8(cd.queued_cmd.cmd);
    w.bytes(cd.queued_cmd.params, 16);
    w.i32(cd.queued_cmd.count);
    w.i32(cd.queued_cmd.valid);
    w.u8(cd.pending_dataready);
    w.u8(cd.pending_dataready_stat);

    w.bytes(kMark2, 4);
    w.i32(cd.s_ring_read);
    w.i32(cd.s_ring_write);
    w.i32(cd.pending_dataready_slot);
    // Zero means no interrupt is held, so the time left is stored plus one: due now gives 1, due
    // in 100 cycles gives 101. Without the offset, one due at this very cycle would look like
    // none.
    uint32_t held = 0;
    if (cd.pending_present_due) {
        const uint64_t now = cd_now();
        if (cd.pending_present_due <= now)
            held = 1;
        else {
            // The cap comes before the addition, so the narrowing to 32 bits cannot wrap a distant
            // time into a small one.
            const uint64_t left = cd.pending_present_due - now;
            held = left >= 0x7FFFFFFFu ? 0x80000000u : (uint32_t)left + 1;
        }
    }
    w.u32(held);
    for (const CdSectorSlot& s : cd.s_sector_ring) write_slot(w, s);

    w.bytes(kMark3, 4);
    // Reduced to 0 or 1 because validation refuses a larger byte.
    w.u8(cd.setloc_pending ? 1 : 0);

    w.bytes(kMark4, 4);
    w.bytes(cd_pending_vol, 4);
    w.bytes(cd_decode_vol, 4);
}

// Changes nothing and returns 1 or 0. The length is settled first, since the later checks index
// the record by fixed offsets, and each layout is accepted once its own blocks have passed.
int cdrom_snapshot_validate(const void* blob, uint32_t length)
{
    if (!blob) return 0;
    const uint8_t* b = (const uint8_t*)blob;
    // An exact match, not a minimum: 23,740 bytes is refused although it would hold the ring
    // block.
    if (length != kBaseBytes && length != kCdf2Bytes && length != kCdf3Bytes && length != kCdf4Bytes) return 0;
    if (!base_fields_valid(b)) return 0;
    if (length == kBaseBytes) return 1;
    if (!ring_valid(b)) return 0;
    if (length == kCdf2Bytes) return 1;
    if (memcmp(b + kOffCdf3, kMark3, 4) != 0 || b[kOffCdf3 + 4] > 1) return 0;
    if (length == kCdf3Bytes) return 1;
    return memcmp(b + kOffCdf4, kMark4, 4) == 0 ? 1 : 0;
}

// Applies a record in layout order, then turns the stored remainders into deadlines on the current
// clock. It returns 0 with the drive unchanged when validation refuses the record. Blocks that a
// shorter record lacks are covered by the values set on the way.
int cdrom_snapshot_read(const void* blob, uint32_t length)
{
    if (!cdrom_snapshot_validate(blob, length)) return 0;
    // Read once so that all the deadlines below are measured from the same cycle.
    const uint64_t now = cd_now();
    Reader r{(const uint8_t*)blob};
    cd.index_reg = r.u8();
    cd.stat_reg = r.u8();
    cd.request_reg = r.u8();
    cd.irq_enable = r.u8();
    cd.irq_flag = r.u8();
    cd.cdrom_intc_request_latched = r.i32();
    cd.cdrom_irq_generation = r.u32();
    cd.cdrom_intc_latched_generation = r.u32();
    const int32_t present_delay = r.i32();
    r.bytes(cd.param_fifo, 16);
    cd.param_count = r.i32();
    r.bytes(cd.response_fifo, 16);
    cd.response_read = r.i32();
    cd.response_count = r.i32();
    CdSectorSlot& fifo = cd.s_data_fifo;
    r.bytes(fifo.data, kSectorBytes);
    fifo.consumed = r.i32();
    r.skip(4); // the unread flag follows from size and consumed
    const int32_t size = r.i32();
    // A bad size empties the FIFO, and a consumed count outside the size restarts the sector: size
    // 2,048 with consumed 3,000 becomes consumed 0. This must precede the copy into slot 0.
    fifo.size = in_range(size, 0, kSectorBytes) ? size : 0;
    if (fifo.consumed < 0 || fifo.consumed > fifo.size) fifo.consumed = 0;
    // A base record has no ring: the FIFO's sector stands in slot 0.
    for (CdSectorSlot& s : cd.s_sector_ring) s = CdSectorSlot{};
    cd.s_sector_ring[0] = fifo;
    // Starting values for a record that ends after the base block; the ring block overwrites them
    // when there is one.
    cd.s_ring_read = cd.s_ring_write = 0;
    cd.pending_dataready_slot = 0;
    cd.pending_present_due = 0;
    r.bytes(cd.last_sector_buffer, kSectorBytes);
    cd.last_sector_lba = r.i32();
    cd.last_sector_size = r.i32();
    r.skip(16);
    cd.last_sector_frame = r.i32();
    cd.last_sector_mode = r.u8();
    cd.last_sector_have_raw = r.u8();
    cd.last_sector_raw_mode = r.u8();
    cd.last_sector_xa_file = r.u8();
    cd.last_sector_xa_channel = r.u8();
    cd.last_sector_xa_submode = r.u8();
    cd.last_sector_xa_coding = r.u8();
    cd.seek_min = r.u8();
    cd.seek_sec = r.u8();
    cd.seek_sect = r.u8();
    cd.s_setloc_lba = r.i32();
    cd.setloc_seek_far = r.i32();
    // Stays 0 unless the record is long enough to carry the flag.
    cd.setloc_pending = 0;
    cd.reading = r.i32();
    cd.read_min = r.i32();
    cd.read_sec = r.i32();
    cd.read_sect = r.i32();
    // The lag at the moment of restoring, which has nothing to do with the lag when the record was
    // written.
    const int64_t lag = service_lag();
    cd.mode_reg = r.u8();
    cd.read_cmd = r.u8();
    const int32_t read_left = r.i32();
    // Example: 400 cycles left and a lag of 30 give 430; the next service step charges the 30 and
    // leaves 400.
    cd.read_delay = cd.reading ? saturate(read_left + lag) : read_left;
    cd.filter_file = r.u8();
    cd.filter_channel = r.u8();
    cd.cd_muted = r.u8();
    cd.cdda_playing = r.i32();
    cd.cdda_track = r.i32();
    cd.cdda_lba = r.i32();
    const int32_t cdda_left = r.i32();
    cd.cdda_delay = cd.cdda_playing ? saturate(cdda_left + lag) : cdda_left;
    cd.cdda_data_end_pending = r.i32();
    cd.xa_data_end_pending = r.i32();
    cd.cdda_sectors_played = r.u64();
    cd.xa_hist_l[0] = r.i32();
    cd.xa_hist_l[1] = r.i32();
    cd.xa_hist_r[0] = r.i32();
    cd.xa_hist_r[1] = r.i32();
    cd.xa_stream_file = r.u8();
    cd.xa_stream_channel = r.u8();
    cd.xa_stream_coding = r.u8();
    cd.xa_stream_active = r.i32();
    // These three are globals outside the drive state, so a restore also replaces the speed
    // settings now in force.
    g_disc_speed_divisor = r.i32();
    g_game_divisor = r.i32();
    g_instant_max_per_frame = r.i32();
    cd.pending.cmd = r.u8();
    cd.pending.armed = r.i32();
    const int32_t pending_delay = r.i32();
    cd.pending.scheduled = r.i32();
    cd.queued_cmd.cmd = r.u8();
    r.bytes(cd.queued_cmd.params, 16);
    cd.queued_cmd.count = r.i32();
    cd.queued_cmd.valid = r.i32();
    cd.pending_dataready = r.u8();
    cd.pending_dataready_stat = r.u8();

    // The reads above consume exactly the base block, so the cursor stands on the mark, which
    // validation has already compared. Each longer layout contains the shorter ones, which is why
    // the tests use >=.
    if (length >= kCdf2Bytes) {
        r.skip(4);
        cd.s_ring_read = r.i32();
        cd.s_ring_write = r.i32();
        cd.pending_dataready_slot = r.i32();
        const uint32_t held = r.u32();
        // Undoes the plus-one form: 0 is none, 1 is due now, and 101 is due 100 cycles from now.
        cd.pending_present_due = held < 1 ? 0 : now + held - 1;
        for (CdSectorSlot& s : cd.s_sector_ring) read_slot(r, s);
    }
    if (length >= kCdf3Bytes) {
        r.skip(4);
        cd.setloc_pending = r.u8();
    }
    // A shorter record leaves the current volume matrices as they are.
    if (length >= kCdf4Bytes) {
        r.skip(4);
        r.bytes(cd_pending_vol, 4);
        r.bytes(cd_decode_vol, 4);
    }

    cd.cdrom_irq_present_due = present_delay < 1 ? 0 : now + (uint64_t)present_delay;
    // A disarmed response gets deadline 0, and a negative delay counts as due now.
    cd.pending.due = cd.pending.armed ? now + (uint64_t)(pending_delay < 0 ? 0 : pending_delay) : 0;
    // Built from read_left and not from read_delay: this is an absolute cycle counted from now,
    // while read_delay also carries the lag its next service step will take off.
    cd.timing_next_due = !cd.reading ? 0 : now + (uint64_t)(read_left > 0 ? read_left : 0);
    // The record has no lid fields, so the lid is rebuilt from the status register, and only while
    // a disc image is mounted. Bit 4 together with bit 0 means open; bit 4 alone only sets the
    // report flag.
    cd.s_lid = CdLid{};
    cd.s_lid_irq_pending = 0;
    if (iso_handle) {
        if ((cd.stat_reg & 0x11) == 0x11) {
            // saved while the lid was open: it opens again for the full time
            cd.s_lid.open = 1;
            cd.s_lid.report = 1;
            cd.s_lid.close_due = now + kLidOpenCycles;
        } else if (cd.stat_reg & 0x10) {
            cd.s_lid.report = 1;
        }
    }
    // Comes last, when the new deadlines are all in place.
    cd_schedule_changed();
    return 1;
}

} // extern "C"
