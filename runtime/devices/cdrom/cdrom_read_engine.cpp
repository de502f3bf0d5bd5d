// The read engine: one sector per sector period from the mounted image into
// an eight-slot ring, the XA filter and end-of-file handling, the newest
// sector presented to the data FIFO and announced with a data-ready
// interrupt (held back while another interrupt is pending), DMA channel 3
// out of the FIFO, and the record of read bursts.
#include <stdlib.h>
#include <string.h>

#include "core/dma.h"
#include "devices/cdrom/cdrom_internal.h"
#include "platform/psx_clock.h"

namespace cdrom_internal {
namespace {

// Per-sector work buffers.
uint8_t s_raw[2352];
// Holds plain user data when the image cannot give a raw sector, and zeros when there is no data
// to give.
uint8_t s_user[2048];

// Absolute position at 75 sectors per second, counting the 150 sectors before LBA 0: 00:02:16
// gives 166, which is LBA 16.
int32_t read_abs() { return (cd.read_min * 60 + cd.read_sec) * 75 + cd.read_sect; }

uint64_t host_ms() { return psx_host_time_ns() / 1000000u; }

// Groups sectors into bursts. s_burst_count keeps growing and is masked to find a slot, so the
// oldest record is overwritten once the table is full.
void note_burst()
{
    const uint32_t f = cd_frame();
    const uint64_t t = host_ms();
    CdBurst* b = nullptr;
    if (s_burst_count > 0) {
        CdBurst& newest = s_bursts[(s_burst_count - 1) & (kBurstSlots - 1)];
        // A gap of up to 30 frames continues the burst: after a sector in frame 100, one in frame
        // 130 still joins it and one in frame 131 starts a new record.
        if ((uint32_t)(newest.last_frame + 30u) >= f) b = &newest;
    }
    if (!b) {
        b = &s_bursts[s_burst_count & (kBurstSlots - 1)];
        s_burst_count++;
        *b = CdBurst{};
        b->first_frame = f;
        b->first_tick = t;
    }
    b->sectors++;
    b->last_frame = f;
    b->last_tick = t;
    accel_burst_fill(*b);
}

// Sets the time of the next sector after one has been read. The waiting allowance of
// accel_read_waits starts afresh for each sector.
void reschedule()
{
    cd.s_accel_block_accum = 0;
    const int32_t p = sector_period();
    const int32_t added = (cd.xa_stream_active || (cd.mode_reg & 0x48)) ? p : accel_read_delay(p);
    // read_delay is zero or negative by the time it is due, and adding to it credits the
    // overshoot: 200 cycles late with a period of 1000 leaves 800, so the average rate holds. If
    // the overshoot covers a whole period or more, it is forgotten and a full period starts.
    const int64_t sum = (int64_t)cd.read_delay + added;
    cd.read_delay = sum <= 0 ? added : sum > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)sum;
    cd.timing_next_due = cd_now() + (uint64_t)cd.read_delay;
}

} // namespace

// The bytes stay in place; a size of 0 is what marks a slot as empty.
void clear_ring()
{
    for (CdSectorSlot& s : cd.s_sector_ring) {
        s.size = 0;
        s.consumed = 0;
    }
    cd.s_ring_read = 0;
    cd.s_ring_write = 0;
}

// Withdraws an announcement the guest has not seen, so that an interrupt of an earlier read cannot
// arrive during the next one.
void drop_held_dataready()
{
    cd.pending_dataready = 0;
    cd.pending_dataready_stat = 0;
    cd.pending_present_due = 0;
    cd_timing_forget_held();
}

// The position is kept in binary, not BCD, and carries upwards: 00:59:74 is followed by 01:00:00.
void advance_read_position()
{
    if (++cd.read_sect > 74) {
        cd.read_sect = 0;
        if (++cd.read_sec > 59) {
            cd.read_sec = 0;
            cd.read_min++;
        }
    }
}

// Makes slot n the one the guest reads next, skipping older unread slots. The FIFO is loaded here
// if the guest has requested data and has emptied it; otherwise write_request or cdrom_dma_ready
// can load the slot later through s_ring_read.
void present_slot(int32_t n)
{
    cd.s_ring_read = n & (kRingSlots - 1);
    CdSectorSlot& slot = cd.s_sector_ring[cd.s_ring_read];
    CdSectorSlot& fifo = cd.s_data_fifo;
    if ((cd.request_reg & 0x80) && !slot_unread(fifo) && slot_unread(slot)) {
        fifo = slot;
        fifo.consumed = 0;
        // Marking the slot as taken keeps the same sector from being loaded a second time.
        slot.consumed = slot.size;
    }
}

// Everything left of an earlier read is dropped before the new one is marked as running. Clearing
// bit 0x80 of the request register means the guest must request data again before a sector enters
// the FIFO.
void start_read_stream(uint8_t cmd)
{
    stop_cdda();
    cd.stat_reg &= 0x7F;
    cd.s_data_fifo = CdSectorSlot{};
    cd.request_reg &= 0x7F;
    clear_ring();
    drop_held_dataready();
    if (cd.mode_reg & 0x40) {
        stop_xa_stream();
        spu_cd_input_reset();
    }
    // A Setloc target is used once. Without a new one, the read carries on from where the last one
    // stopped.
    if (cd.setloc_pending) {
        cd.read_min = cd.seek_min;
        cd.read_sec = cd.seek_sec;
        cd.read_sect = cd.seek_sect;
        cd.setloc_pending = 0;
    }
    cd.read_cmd = cmd;
    const int32_t first = (cd.mode_reg & 0x80) ? kFirstSectorDouble : kFirstSectorSingle;
    // The first sector has its own, mode-dependent delay, shortened under the same conditions that
    // reschedule uses for the sectors after it.
    cd.read_delay = (!cd.xa_stream_active && !(cd.mode_reg & 0x48)) ? accel_read_delay(first) : first;
    cd.stat_reg |= 0x20;
    cd.timing_next_due = cd_now() + (uint64_t)cd.read_delay;
    cd_probe_read_start(cd.read_delay);
    cd.reading = 1;
    g_psx_diag->event_ring_record_aux(9, 18, (uint32_t)cd.read_delay);
    cd_bisect_read_start();
}

// Returns 1 when the sector went into the ring, 0 when it was kept from the guest as XA audio, and
// kSectorUnreadable before any ring or last-sector state has changed. The read position is left to
// the caller. A non-null raw replaces the image as the source.
int read_sector_at_with_raw(int32_t min, int32_t sec, int32_t sect, const uint8_t* raw)
{
    const int32_t lba = (min * 60 + sec) * 75 + sect - 150;
    const uint8_t* r = nullptr;
    if (raw) {
        r = raw;
    } else if (iso_handle) {
        // only whole-sector mode hands the guest the ECC bytes
        const bool whole = (cd.mode_reg & 0x20) != 0;
        // If neither raw read works, the plain read below supplies user data alone. r then stays
        // null, which rules out XA handling for this sector.
        if (whole ? iso_read_raw_sector(iso_handle, lba, s_raw, sizeof s_raw)
                  : iso_read_raw_sector_no_ecc(iso_handle, lba, s_raw, sizeof s_raw))
            r = s_raw;
        else if (!iso_read_sector(iso_handle, lba, s_user, sizeof s_user)) {
            // past the image's end, or a sector it cannot give: the lead-in
            // before LBA 0 still reads as zeros
            if (lba >= 0) return kSectorUnreadable;
            memset(s_user, 0, sizeof s_user);
        }
    } else {
        memset(s_user, 0, sizeof s_user);
    }
    // The offset skips 12 sync bytes, 4 header bytes and the 8 subheader bytes of a mode 2 sector.
    const uint8_t* user = r ? r + 24 : s_user;

    uint8_t mode = 0, file = 0, channel = 0, submode = 0, coding = 0;
    if (r) {
        // The subheader exists in mode 2 alone. For other modes its fields stay zero, so the
        // sector cannot pass for audio or for the end of a stream.
        mode = r[15];
        if (mode == 2) {
            file = r[16];
            channel = r[17];
            submode = r[18];
            coding = r[19];
        }
    }
    const uint8_t subheader[4] = {file, channel, submode, coding};
    // Both bits must be set, end of file (0x80) and audio (0x04); a data sector that ends a file
    // does not end the stream.
    const bool eof_audio = (submode & 0x84) == 0x84;
    const bool matching = file == cd.filter_file && channel == cd.filter_channel;
    const uint8_t f = cd.mode_reg;
    const int played = r ? maybe_deliver_xa_audio(r, lba, subheader) : 0;

    bool delivered;
    bool data_end;
    if (played) {
        delivered = false;
        // With the filter on, the end of another interleaved stream is ignored; with it off, the
        // end of whichever stream played counts.
        data_end = eof_audio && (!(f & 0x08) || matching);
    } else if ((f & 0x08) && mode == 2 && (submode & 0x44) == 0x44) {
        delivered = false; // real-time audio of another stream, or XA playback off
        data_end = eof_audio && matching;
    } else {
        delivered = true;
        data_end = eof_audio && (!(f & 0x08) || matching);
    }
    if (data_end) {
        // Just noted here. deliver_read_sector_with_raw reports it at once, or cdrom_advance does
        // so when no interrupt is in the way.
        cd.xa_data_end_pending = 1;
        if (f & 0x02) stop_read(); // auto-pause; the status byte keeps its bits
    }

    if (delivered) {
        // The index moves before the write, so s_ring_write names the newest sector, and with
        // eight slots 7 is followed by 0. A full ring does not stop the read: the oldest slot is
        // overwritten and counted as dropped if it was unread.
        const int32_t n = (cd.s_ring_write + 1) & (kRingSlots - 1);
        CdSectorSlot& slot = cd.s_sector_ring[n];
        if (slot_unread(slot)) s_ring_dropped++;
        // Clears what a longer earlier sector left behind, since buffer_word can read beyond the
        // slot's size.
        memset(slot.data, 0, sizeof slot.data);
        if (!(f & 0x20)) {
            memcpy(slot.data, user, 2048);
            slot.size = 2048;
        } else if (r) {
            // Whole-sector mode starts after the 12 sync bytes, at the header.
            memcpy(slot.data, r + 12, kSectorBytes);
            slot.size = kSectorBytes;
        } else {
            // No raw sector, so a header is built: the BCD position and mode 2. The subheader
            // stays zero and the user data follows at byte 12, giving 12 + 2048 = 2060 bytes.
            slot.data[0] = cd_bcd((uint32_t)min);
            slot.data[1] = cd_bcd((uint32_t)sec);
            slot.data[2] = cd_bcd((uint32_t)sect);
            slot.data[3] = 2;
            memcpy(slot.data + 12, user, 2048);
            slot.size = 2060;
        }
        slot.consumed = 0;
        cd.s_ring_write = n;
        memcpy(cd.last_sector_buffer, slot.data, kSectorBytes);
        cd.last_sector_size = slot.size;
        note_burst();
    } else {
        // A sector kept from the guest is still recorded as the last one read, so the record
        // follows the disc and not the ring.
        memcpy(cd.last_sector_buffer, user, 2048);
        memset(cd.last_sector_buffer + 2048, 0, kSectorBytes - 2048);
        cd.last_sector_size = 2048;
    }
    cd.last_sector_lba = lba;
    cd.last_sector_frame = (int32_t)cd_frame();
    cd.last_sector_mode = f;
    cd.last_sector_have_raw = r ? 1 : 0;
    cd.last_sector_raw_mode = mode;
    cd.last_sector_xa_file = file;
    cd.last_sector_xa_channel = channel;
    cd.last_sector_xa_submode = submode;
    cd.last_sector_xa_coding = coding;
    cd_history_sector(delivered ? 1 : 0, played);
    trace_cdrom('S', 0, (uint32_t)lba, 0);
    if (!delivered)
        trace_cdrom('s', 0, (uint32_t)file << 24 | (uint32_t)channel << 16 | (uint32_t)submode << 8 | coding, 0);
    return delivered ? 1 : 0;
}

// Ends the read with interrupt 5 and two response bytes, the status with the error bit 0x04 and
// the error code. The error bit goes into the response but not into stat_reg. The position is not
// advanced and still names the failing sector.
void report_unreadable_sector()
{
    stop_read();
    cd.stat_reg &= (uint8_t)~0x20;
    cd.response_fifo[0] = (uint8_t)(cd.stat_reg | 0x04);
    cd.response_fifo[1] = 0x04;
    cd.response_count = 2;
    cd.response_read = 0;
    trace_cdrom('U', 0, (uint32_t)((cd.read_min * 60 + cd.read_sec) * 75 + cd.read_sect - 150), 0);
    cd_arm_irq(5);
    fire_cdrom_irq();
}

// Returns 1 when an interrupt was armed, for a sector, an error or the end of a stream, and 0 when
// the sector was kept back without one.
int deliver_read_sector_with_raw(const uint8_t* raw)
{
    const int got = read_sector_at_with_raw(cd.read_min, cd.read_sec, cd.read_sect, raw);
    if (got == kSectorUnreadable) {
        report_unreadable_sector();
        return 1;
    }
    advance_read_position();
    if (cd.xa_data_end_pending) {
        // the end of the stream is reported instead of the sector
        cd.xa_data_end_pending = 0;
        cd_respond_stat(4);
        return 1;
    }
    if (!got) return 0;
    cd.response_fifo[0] = cd.stat_reg;
    cd.response_count = 1;
    cd.response_read = 0;
    // The sector is put in reach before the interrupt is armed, so that the guest's handler finds
    // the data it is told about.
    present_slot(cd.s_ring_write);
    cd_arm_irq(1);
    fire_cdrom_irq();
    s_dataready_fires++;
    return 1;
}

// Handles at most one sector per call, however many cycles have passed; the rest of a long step
// remains as a negative read_delay for reschedule to credit.
void read_step(uint32_t cycles)
{
    if (accel_read_waits(cycles)) return;
    if (cycles) {
        const int64_t left = (int64_t)cd.read_delay - cycles;
        cd.read_delay = left < INT32_MIN ? INT32_MIN : (int32_t)left;
    }
    if (cd.read_delay > 0) return;

    cd_timing_open(read_abs() - 150);
    const uint64_t now = cd_now();
    if (cd.irq_flag) {
        // The guest has not acknowledged the previous interrupt yet.
        const bool dma = dma_cdrom_transfer_active();
        // The disc does not stop for a slow guest: the sector is read into the ring even though it
        // cannot be announced yet.
        const int got = read_sector_at_with_raw(cd.read_min, cd.read_sec, cd.read_sect, nullptr);
        // an unreadable sector is tried again at the next period, and
        // reported once the guest has taken the interrupt before it
        if (got != kSectorUnreadable) advance_read_position();
        // A running DMA transfer is already taking data, so the new sector is offered to the FIFO
        // directly and no interrupt is held for it.
        if (got > 0 && dma) {
            present_slot(cd.s_ring_write);
            cd_timing_mark(kTimingData | kTimingDmaRefill, now);
        } else if (got > 0) {
            cd_timing_mark(kTimingData | kTimingHeld, now);
            // One announcement can be held. A newer sector replaces it, and the guest is then told
            // of the latest slot and never of the one before.
            if (cd.pending_dataready) {
                s_int1_lost++;
                trace_cdrom('P', 0, (uint32_t)cd.last_sector_lba, 0);
                cd_timing_mark_lost_held();
            }
            s_int1_pended++;
            cd.pending_dataready = 1;
            // The status is saved now because the drive's state may have changed by the time the
            // interrupt is presented.
            cd.pending_dataready_stat = cd.stat_reg;
            cd.pending_dataready_slot = cd.s_ring_write;
            cd_timing_mark_held();
        }
    } else {
        if (slot_unread(cd.s_data_fifo)) trace_cdrom('O', 0, (uint32_t)cd.s_data_fifo.consumed, 0);
        if (deliver_read_sector_with_raw(nullptr)) cd_timing_mark(kTimingData | kTimingArmed, now);
    }
    if (cd.reading) reschedule(); // not after an auto-pause ended the read
}

} // namespace cdrom_internal

using namespace cdrom_internal;

namespace {

// No word in the FIFO, no sector in the ring or held back, and the drive
// not reading: nothing will come, and the console's transfer does not wait
// for it but takes what the buffer holds.
bool nothing_coming()
{
    const CdSectorSlot& fifo = cd.s_data_fifo;
    return fifo.size - fifo.consumed < 4 && !slot_unread(cd.s_sector_ring[cd.s_ring_read]) &&
           !cd.pending_dataready && !cd.reading;
}

// The buffer's word at the read position, which moves on to the buffer's
// end and stays on its last word.
uint32_t buffer_word()
{
    CdSectorSlot& fifo = cd.s_data_fifo;
    int32_t at = fifo.consumed < 0 ? 0 : fifo.consumed;
    // Once the last word has been read, consumed is kSectorBytes, past this limit. From then on
    // the same last word is returned and the position stands still, so the read stays inside the
    // buffer.
    if (at > kSectorBytes - 4)
        at = kSectorBytes - 4;
    else
        fifo.consumed = at + 4;
    const uint8_t* p = fifo.data + at;
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

} // namespace

extern "C" {

// Not a pure query: it may load the next sector into the FIFO, which lets a transfer run on across
// a sector boundary. It also reports ready when nothing more will come, because a transfer waiting
// for data would otherwise never end.
int cdrom_dma_ready(void)
{
    CdSectorSlot& fifo = cd.s_data_fifo;
    if (!(cd.request_reg & 0x80)) return nothing_coming() ? 1 : 0;
    if (!slot_unread(fifo)) {
        CdSectorSlot& slot = cd.s_sector_ring[cd.s_ring_read];
        // The refill needs a transfer in progress; a mere poll leaves the slot in the ring.
        if (dma_cdrom_transfer_active() && slot_unread(slot)) {
            fifo = slot;
            fifo.consumed = 0;
            slot.consumed = slot.size;
        } else {
            if (cd.s_ring_read != cd.s_ring_write) s_ring_starved++;
            return nothing_coming() ? 1 : 0;
        }
    }
    // One to three leftover bytes do not make a word, so the transfer has to wait unless nothing
    // more is coming.
    return fifo.size - fifo.consumed >= 4 || nothing_coming() ? 1 : 0;
}

uint32_t cdrom_dma_read(void)
{
    CdSectorSlot& fifo = cd.s_data_fifo;
    // With no full word but data still expected, the result is 0 and the FIFO position does not
    // move.
    if (!(cd.request_reg & 0x80) || fifo.size <= 0 || fifo.size - fifo.consumed < 4)
        return nothing_coming() ? buffer_word() : 0;
    const uint8_t* p = fifo.data + fifo.consumed;
    const uint32_t w = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    fifo.consumed += 4;
    if (cd_dma_trace_enabled()) trace_cdrom('D', 0, w, 4);
    return w;
}

// Rounds up to whole words: 2048 bytes give 512 and 2060 give 515. With an empty FIFO the count
// follows the mode, 585 words being the 2340 bytes of a whole sector.
uint32_t cdrom_dma_sector_word_count(void)
{
    if (cd.s_data_fifo.size > 0) return (uint32_t)(cd.s_data_fifo.size + 3) / 4;
    return (cd.mode_reg & 0x20) ? 585u : 512u;
}

} // extern "C"
