// The drive's state (the reset record and what outlives a reset), the host
// row for the save states and netplay above the devices, the sound
// processor's CD input, and the host's side-effect-free queries of the
// running read.
#include <string.h>

#include "core/bus_ports.h"
#include "core/clock_rows.h"
#include "core/dma_ports.h"
#include "core/service_order.h"
#include "devices/cdrom/cdrom_debug.h"
#include "devices/cdrom/cdrom_internal.h"
#include "devices/spu/spu.h"

namespace cdrom_internal {

// Defines the drive's shared state and connects the drive to the core. cdrom_install hands the
// bus, the clock, DMA channel 3 and the load-state query their tables of functions, and from then
// on the core calls the drive through them. In the other direction the drive reaches save states
// and netplay through s_row, which is never null. The host queries only read the state, so they
// can be called between any two drive steps.
CdDrive cd;

IsoDisc* iso_handle;
// The order is left to left, left to right, right to left, right to right; cd_audio_mix shifts
// products right by 7, so 0x80 is full volume and these defaults change nothing.
uint8_t cd_pending_vol[4] = {0x80, 0x00, 0x00, 0x80};
uint8_t cd_decode_vol[4] = {0x80, 0x00, 0x00, 0x80};
// Goes up with each accepted Setloc and each seek, so a host can notice a new target even when the
// sector number is the same.
uint64_t s_stream_generation = 1;
CdBurst s_bursts[kBurstSlots];
int32_t s_burst_count;
char s_disc_roster[kRosterSlots][kRosterPathBytes];
int32_t s_disc_roster_count;
int32_t s_disc_selected;
int32_t g_disc_speed_divisor = 1;
int32_t g_game_divisor = 1;
int32_t g_instant_max_per_frame = 32;
uint64_t s_ring_starved, s_ring_dropped, s_dataready_fires, s_int1_pended, s_int1_lost;
uint64_t s_accel_consumer_waits, s_accel_consumer_wait_cycles;

namespace {

void neutral_disc_scope(int32_t) {}
int neutral_no(void) { return 0; }
uint32_t neutral_tick(void) { return 0; }
const CdromHostRow k_neutral_row = {neutral_disc_scope, neutral_no, neutral_tick, neutral_no};
const CdromHostRow* s_row = &k_neutral_row;

} // namespace

void spu_cd_input_reset() { spu_cd_audio_reset(); }
void savestate_disc_scope(int32_t disc)
{
    (s_row->savestate_set_disc_scope ? s_row->savestate_set_disc_scope : neutral_disc_scope)(disc);
}
bool netplay_cd_bisect_active()
{
    return (s_row->netplay_cd_bisect_active ? s_row->netplay_cd_bisect_active : neutral_no)() != 0;
}
uint32_t netplay_sim_tick() { return (s_row->netplay_sim_tick ? s_row->netplay_sim_tick : neutral_tick)(); }
bool netplay_resimulating()
{
    return (s_row->netplay_resimulating ? s_row->netplay_resimulating : neutral_no)() != 0;
}

} // namespace cdrom_internal

using namespace cdrom_internal;

extern "C" {

void cdrom_set_host_row(const CdromHostRow* row)
{
    s_row = row ? row : &k_neutral_row;
}
void cdrom_reset_host_row(void) { s_row = &k_neutral_row; }

int32_t cdrom_get_setloc_lba(void) { return cd.s_setloc_lba; }
// Same value as the Setloc query: it moves once Setloc is accepted, before a sector of the new
// place arrives.
int32_t cdrom_get_stream_start_lba(void) { return cd.s_setloc_lba; }
int32_t cdrom_get_delivered_lba(void) { return cd.last_sector_lba; }
uint64_t cdrom_get_stream_generation(void) { return s_stream_generation; }
int cdrom_data_read_active(void) { return cd.reading && !cd.xa_stream_active; }
int cdrom_fmv_stream_pending(void) { return cd.xa_stream_active || (cd.reading && (cd.mode_reg & 0x68)); }

int cdrom_load_in_progress(void)
{
    if (cd.xa_stream_active) return 0;
    if (cd.reading) return 1;
    if (s_burst_count <= 0) return 0;
    // The count runs on past the array and the mask wraps it, which needs kBurstSlots to be a
    // power of two; with 8 slots, the ninth burst would sit in slot 0.
    const CdBurst& b = s_bursts[(s_burst_count - 1) & (kBurstSlots - 1)];
    return (uint32_t)(b.last_frame + 30u) >= cd_frame() ? 1 : 0;
}

}  // extern "C"

namespace {

// A full mask has bit 2 set, so drive events are reported even while the guest masks the drive's
// interrupt.
uint32_t cycles_to_any_event() { return cdrom_cycles_to_irq(0xFFFFFFFFu); }

// Channel 3 only reads from the drive.
int no_write_ready() { return 0; }
void lose_word(uint32_t, uint32_t) {}
uint32_t lose_words(uint32_t, const uint32_t*, uint32_t) { return 0; }
void no_note_start(uint32_t, int) {}
void no_note_end(uint32_t, uint32_t, int) {}
void debug_state(CdromDebugState* r) { cdrom_debug_snapshot(r); }

}  // namespace

extern "C" {

void cdrom_install(void)
{
    // The tables are static because their addresses are handed to the core and must outlast this
    // call.
    static const PsxClockRow clock_row = {"cdrom", cycles_to_any_event, cdrom_cycles_to_irq, nullptr, cdrom_advance};
    static const PsxIoPort io_port = {"cdrom", cdrom_read, cdrom_write};
    static const PsxDmaPort dma_port = {"cdrom",         no_write_ready, lose_word,
                                        lose_words,      cdrom_dma_ready, cdrom_dma_read,
                                        cdrom_dma_sector_word_count, no_note_start, no_note_end};
    static const PsxCdromRow row = {cdrom_load_in_progress, cdrom_get_setloc_lba, debug_state};
    psx_clock_set_row(PSX_SERVICE_CDROM, &clock_row);
    psx_bus_set_port(PSX_IO_CDROM, &io_port);
    dma_set_port(3, &dma_port);
    psx_set_cdrom_row(&row);
}

} // extern "C"
