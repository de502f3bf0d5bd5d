// The drive's diagnostic records: the trace of every register access and
// drive event, the command and sector histories, the live-state record and
// the last sector copy for the inspection server, and the read bursts.
// Fixed rings indexed by a running sequence; nothing here changes what the
// drive does.
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "core/interrupts.h"
#include "devices/cdrom/cdrom_internal.h"
#include "psx_dispatch.h"
#include "psx_memory.h"

namespace cdrom_internal {
namespace {

// Each ring size must be a power of two, because the slot comes from masking the sequence with
// size - 1. Record 65536 of the trace lands in slot 0 and replaces record 0.
CdromTraceRecord cdrom_trace[CDROM_TRACE_RING_SIZE];
uint64_t cdrom_trace_seq;
CdromCommandRecord command_history[CDROM_COMMAND_HISTORY_SIZE];
uint64_t command_history_seq;
CdromSectorRecord sector_history[CDROM_SECTOR_HISTORY_SIZE];
uint64_t sector_history_seq;

// 16 is the length of the params and response arrays in a command record, so the clamped count
// also bounds the memcpy calls that fill them: -1 gives 0 and 20 gives 16.
inline uint8_t clamp_count(int32_t n) { return (uint8_t)(n < 0 ? 0 : n > 16 ? 16 : n); }
// The due cycle counts only while the command is armed. An armed command whose due cycle has
// passed also gives 0, so readers need pending_armed to tell the two cases apart.
inline uint32_t pending_cycles() { return cd.pending.armed ? cd_until(cd.pending.due) : 0; }

} // namespace

// Samples the drive as it stands at the call, so whether a record shows the state before or after
// an event depends on where the caller places it. Every field is assigned, which is why the reused
// slot is not cleared first; a field added to the record must be set here too.
void trace_cdrom(char kind, uint32_t address, uint32_t value, uint8_t extra)
{
    CdromTraceRecord& r = cdrom_trace[cdrom_trace_seq & (CDROM_TRACE_RING_SIZE - 1)];
    r.seq = cdrom_trace_seq++;
    r.address = address;
    r.value = value;
    r.func = g_debug_current_func_addr;
    r.last_store_pc = g_debug_last_store_pc;
    r.frame = cd_frame();
    r.i_stat = i_stat;
    r.kind = (uint8_t)kind;
    r.extra = extra;
    r.index_reg = cd.index_reg;
    r.stat_reg = cd.stat_reg;
    r.irq_enable = cd.irq_enable;
    r.irq_flag = cd.irq_flag;
    r.param_count = (uint8_t)cd.param_count;
    r.response_read = (uint8_t)cd.response_read;
    r.response_count = (uint8_t)cd.response_count;
    // A flag, not a byte count; the bytes left are fifo_size minus fifo_consumed.
    r.fifo_unread = slot_unread(cd.s_data_fifo) ? 1 : 0;
    r.request_reg = cd.request_reg;
    r.mode_reg = cd.mode_reg;
    r.pending_cmd = cd.pending.cmd;
    r.pending_armed = (uint8_t)(cd.pending.armed ? 1 : 0);
    r.reading = (uint8_t)(cd.reading ? 1 : 0);
    r.read_cmd = cd.read_cmd;
    r.fifo_consumed = (uint32_t)cd.s_data_fifo.consumed;
    r.fifo_size = (uint32_t)cd.s_data_fifo.size;
    r.pending_cycles = pending_cycles();
    r.read_delay = cd.read_delay;
}

void cd_history_command(char kind, uint8_t cmd, const uint8_t* params, int32_t count)
{
    CdromCommandRecord& r = command_history[command_history_seq & (CDROM_COMMAND_HISTORY_SIZE - 1)];
    // Without this, bytes past param_count and response_count would still show the command that
    // held the slot 8192 records earlier.
    r = CdromCommandRecord{};
    r.seq = command_history_seq++;
    // The absolute guest cycle lets the distance between commands be measured: 33,868,800 cycles
    // make a second, so a difference of 338,688 is 10 ms.
    r.cycle = cd_now();
    r.frame = cd_frame();
    r.func = g_debug_current_func_addr;
    r.last_store_pc = g_debug_last_store_pc;
    r.i_stat = i_stat;
    r.kind = (uint8_t)kind;
    r.cmd = cmd;
    r.param_count = clamp_count(count);
    // With null params the clamped count is still recorded and the bytes stay zero. Otherwise
    // params must hold at least that many bytes.
    if (params) memcpy(r.params, params, r.param_count);
    r.stat_reg = cd.stat_reg;
    r.request_reg = cd.request_reg;
    r.irq_enable = cd.irq_enable;
    r.irq_flag = cd.irq_flag;
    r.mode_reg = cd.mode_reg;
    r.seek_min = cd.seek_min;
    r.seek_sec = cd.seek_sec;
    r.seek_sect = cd.seek_sect;
    r.read_min = (uint8_t)cd.read_min;
    r.read_sec = (uint8_t)cd.read_sec;
    r.read_sect = (uint8_t)cd.read_sect;
    r.read_cmd = cd.read_cmd;
    r.reading = (uint8_t)(cd.reading ? 1 : 0);
    r.pending_cmd = cd.pending.cmd;
    r.pending_armed = (uint8_t)(cd.pending.armed ? 1 : 0);
    r.queued_cmd = cd.queued_cmd.cmd;
    r.queued_valid = (uint8_t)(cd.queued_cmd.valid ? 1 : 0);
    r.response_count = clamp_count(cd.response_count);
    // Copied from index 0 whatever response_read says, so bytes the guest has already taken are
    // included.
    memcpy(r.response, cd.response_fifo, r.response_count);
}

// Takes the sector from the last_sector fields of the drive record, not from arguments, so those
// must be filled before the call.
void cd_history_sector(int delivered, int played_xa)
{
    CdromSectorRecord& r = sector_history[sector_history_seq & (CDROM_SECTOR_HISTORY_SIZE - 1)];
    r = CdromSectorRecord{};
    r.seq = sector_history_seq++;
    r.lba = cd.last_sector_lba;
    r.size = cd.last_sector_size;
    r.frame = cd_frame();
    r.mode_reg = cd.last_sector_mode;
    r.have_raw = cd.last_sector_have_raw;
    r.raw_mode = cd.last_sector_raw_mode;
    r.file = cd.last_sector_xa_file;
    r.channel = cd.last_sector_xa_channel;
    r.submode = cd.last_sector_xa_submode;
    r.coding = cd.last_sector_xa_coding;
    r.delivered = (uint8_t)(delivered ? 1 : 0);
    r.played_xa = (uint8_t)(played_xa ? 1 : 0);
    const int32_t size = cd.last_sector_size;
    const int32_t cap = (int32_t)CDROM_SECTOR_HISTORY_BYTES;
    // Only the head of the sector is kept while r.size holds the full length: a 2048-byte sector
    // gives captured 128 and size 2048. A negative size captures nothing.
    r.captured = (uint16_t)(size < 0 ? 0 : size > cap ? cap : size);
    memcpy(r.bytes, cd.last_sector_buffer, r.captured);
}

// cdrom_init runs this before it traces the mount, so the 'N' event stays in the emptied trace.
void cd_diag_reset()
{
    cdrom_debug_clear_trace();
    cdrom_debug_clear_command_history();
    cdrom_debug_clear_sector_history();
}

// PSX_CD_DMA_TRACE: every word DMA channel 3 takes goes to the trace. Read
// once; on when present, non-empty and not starting with "0".
int cd_dma_trace_enabled() { return (int)psx_switch(PSX_SW_CD_DMA_TRACE); }

} // namespace cdrom_internal

using namespace cdrom_internal;

extern "C" {

// Hands out the live ring, not a copy, so later recording changes what the pointer shows. A result
// of 65540 means records 4 to 65539 remain, the oldest in slot 4 and the newest in slot 3.
uint64_t cdrom_debug_get_trace(const CdromTraceRecord** out)
{
    if (out) *out = cdrom_trace;
    return cdrom_trace_seq;
}

uint64_t cdrom_debug_get_command_history(const CdromCommandRecord** out)
{
    if (out) *out = command_history;
    return command_history_seq;
}

uint64_t cdrom_debug_get_sector_history(const CdromSectorRecord** out)
{
    if (out) *out = sector_history;
    return sector_history_seq;
}

void cdrom_debug_clear_trace(void)
{
    memset(cdrom_trace, 0, sizeof cdrom_trace);
    // Numbering restarts together with the slots, so a reader that remembers a position must
    // expect the total to go down.
    cdrom_trace_seq = 0;
}

void cdrom_debug_clear_command_history(void)
{
    memset(command_history, 0, sizeof command_history);
    command_history_seq = 0;
}

void cdrom_debug_clear_sector_history(void)
{
    memset(sector_history, 0, sizeof sector_history);
    sector_history_seq = 0;
}

CdromDebugState* cdrom_debug_snapshot(CdromDebugState* out)
{
    if (!out) return nullptr;
    *out = CdromDebugState{};
    out->trace_seq = cdrom_trace_seq;
    out->index_reg = cd.index_reg;
    out->stat_reg = cd.stat_reg;
    out->request_reg = cd.request_reg;
    out->irq_enable = cd.irq_enable;
    out->irq_flag = cd.irq_flag;
    out->mode_reg = cd.mode_reg;
    out->seek_min = cd.seek_min;
    out->seek_sec = cd.seek_sec;
    out->seek_sect = cd.seek_sect;
    out->pending_cmd = cd.pending.cmd;
    out->queued_cmd = cd.queued_cmd.cmd;
    out->queued_valid = (uint8_t)(cd.queued_cmd.valid ? 1 : 0);
    out->queued_param_count = clamp_count(cd.queued_cmd.count);
    // This is 0 while the lid is open, even with an image mounted.
    out->disc_ready = cdrom_has_disc();
    out->param_count = cd.param_count;
    out->response_read = cd.response_read;
    out->response_count = cd.response_count;
    out->fifo_consumed = cd.s_data_fifo.consumed;
    out->fifo_unread = slot_unread(cd.s_data_fifo) ? 1 : 0;
    out->fifo_size = cd.s_data_fifo.size;
    out->reading = cd.reading;
    out->read_min = cd.read_min;
    out->read_sec = cd.read_sec;
    out->read_sect = cd.read_sect;
    out->read_cmd = cd.read_cmd;
    out->filter_file = cd.filter_file;
    out->filter_channel = cd.filter_channel;
    out->cd_muted = cd.cd_muted;
    out->read_delay = cd.read_delay;
    // cd_until stops at 0x7FFFFFFF, so the cast cannot turn negative; 0 means no wait remains.
    out->irq_present_cycles = (int32_t)cd_until(cd.cdrom_irq_present_due);
    out->pending_armed = cd.pending.armed;
    out->pending_cycles = (int32_t)pending_cycles();
    out->pending_scheduled = cd.pending.scheduled;
    out->speed_divisor = g_disc_speed_divisor;
    out->i_stat = (int32_t)i_stat;
    out->last_sector_lba = cd.last_sector_lba;
    out->last_sector_size = cd.last_sector_size;
    out->last_sector_frame = cd.last_sector_frame;
    out->last_sector_mode = cd.last_sector_mode;
    out->last_sector_have_raw = cd.last_sector_have_raw;
    // These six counters live outside the drive record, so assigning a fresh CdDrive does not zero
    // them, whereas pending_dataready returns to 0.
    out->int1_pended = s_int1_pended;
    out->int1_lost = s_int1_lost;
    out->ring_starved = s_ring_starved;
    out->ring_dropped = s_ring_dropped;
    out->accel_waits = s_accel_consumer_waits;
    out->accel_wait_cycles = s_accel_consumer_wait_cycles;
    out->pending_dataready = cd.pending_dataready;
    return out;
}

// info is filled before the range check, so a call with a null dst returns 0 but still reports the
// sector's size and position.
uint32_t cdrom_debug_copy_last_sector(uint32_t pos, uint32_t len, void* dst, CdromLastSectorInfo* info)
{
    if (info) {
        info->fifo_unread = slot_unread(cd.s_data_fifo) ? 1 : 0;
        info->fifo_consumed = cd.s_data_fifo.consumed;
        info->fifo_size = cd.s_data_fifo.size;
        info->lba = cd.last_sector_lba;
        info->size = cd.last_sector_size;
        info->frame = cd.last_sector_frame;
        info->mode = cd.last_sector_mode;
        info->have_raw = cd.last_sector_have_raw;
    }
    const uint32_t size = (uint32_t)(cd.last_sector_size < 0 ? 0 : cd.last_sector_size);
    if (!dst || pos >= size) return 0;
    // pos is below size here, so the subtraction cannot wrap, and comparing len with the remainder
    // avoids an overflow in pos + len. Size 2048, pos 2000 and len 100 copy 48 bytes.
    const uint32_t n = len < size - pos ? len : size - pos;
    memcpy(dst, cd.last_sector_buffer + pos, n);
    return n;
}

int cdrom_get_bursts(CdromBurst* out, int n)
{
    if (!out || n <= 0 || s_burst_count <= 0) return 0;
    int k = n < (int)kBurstSlots ? n : (int)kBurstSlots;
    if (k > s_burst_count) k = s_burst_count;
    // Walks back from the newest burst. With a count of 130, the first three come from slots 1, 0
    // and 127.
    for (int i = 0; i < k; i++) out[i] = s_bursts[(s_burst_count - 1 - i) & (kBurstSlots - 1)];
    return k;
}

// The running total, which can exceed the 128 bursts still held. A negative count would otherwise
// widen to a huge unsigned value.
uint64_t cdrom_get_burst_total(void) { return (uint64_t)(s_burst_count < 0 ? 0 : s_burst_count); }
uint64_t cdrom_get_dataready_fires(void) { return s_dataready_fires; }

// cd_diag_reset does not touch these, so clearing the histories leaves the overwrite figures
// standing.
uint64_t g_cd_overwrite_count;
uint32_t g_cd_overwrite_first_prev, g_cd_overwrite_first_new, g_cd_overwrite_first_frame;
uint32_t g_cd_overwrite_last_prev, g_cd_overwrite_last_new, g_cd_overwrite_last_frame;

} // extern "C"
