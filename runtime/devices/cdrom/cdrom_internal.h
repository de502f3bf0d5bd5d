// State and internal calls shared by the drive's units (cdrom_*.cpp): the
// record that a drive reset restores whole, the state that outlives a reset
// (mounted image, volume matrices, roster, bursts, statistics), and the
// steps one unit runs on behalf of another. Emulation thread only.
#pragma once
#include <stdint.h>

#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_debug.h"
#include "devices/disc/disc_drive_io.h"
#include "core/diag_sink.h"
#include "psx_guest_clock.h"

namespace cdrom_internal {

// Guest cycles (33,868,800 per second).
constexpr uint32_t kIrqPresentDelay = 5000;
constexpr uint32_t kHeldDataReadyDelay = 500;
constexpr uint32_t kTickCycles = 33868;
constexpr int32_t kSectorPeriodSingle = 451584;
constexpr int32_t kSectorPeriodDouble = 225792;
constexpr int32_t kFirstSectorSingle = 903168;
constexpr int32_t kFirstSectorDouble = 451584;
constexpr uint64_t kLidOpenCycles = 67737600;
constexpr int32_t kFrameCycles = 564480; // 1/60 s
constexpr int32_t kAccelFloor = 500;

constexpr int kRingSlots = 8;
constexpr int kSectorBytes = 2340;
constexpr int kRosterSlots = 8;
constexpr int kRosterPathBytes = 1024;
constexpr int kWarmRouteMax = 16;
constexpr int kWarmRouteEntries = 64;
constexpr int kBurstSlots = 128;

// The drive's command bytes (the guest writes them to 1F801801.0).
enum CdCommand : uint8_t {
    kCmdGetStat = 0x01,
    kCmdSetLoc = 0x02,
    kCmdPlay = 0x03,
    kCmdReadN = 0x06,
    kCmdMotorOn = 0x07,
    kCmdStop = 0x08,
    kCmdPause = 0x09,
    kCmdInit = 0x0A,
    kCmdMute = 0x0B,
    kCmdDemute = 0x0C,
    kCmdSetFilter = 0x0D,
    kCmdSetMode = 0x0E,
    kCmdGetParam = 0x0F,
    kCmdGetLocL = 0x10,
    kCmdGetLocP = 0x11,
    kCmdGetTN = 0x13,
    kCmdGetTD = 0x14,
    kCmdSeekL = 0x15,
    kCmdSeekP = 0x16,
    kCmdTest = 0x19,
    kCmdGetID = 0x1A,
    kCmdReadS = 0x1B,
    kCmdReadTOC = 0x1E,
};

struct CdSectorSlot {
    uint8_t data[kSectorBytes];
    int32_t size;     // valid bytes, 0 = empty
    int32_t consumed; // bytes already taken
};

struct CdQueuedCmd {
    uint8_t cmd;
    uint8_t params[16];
    int32_t count;
    int32_t valid;
};

struct CdPending {
    uint8_t cmd;
    int32_t armed;
    int32_t scheduled; // set by every scheduling, cleared only by reset
    uint64_t due;
};

struct CdLid {
    uint64_t close_due; // 0 when no close is due
    uint8_t open;
    uint8_t report; // shell-open bit still to be reported by a Getstat
};

struct CdWarmRoute {
    int32_t arm_lba;
    int32_t lbas[kWarmRouteEntries];
    int32_t count;
    int32_t rate; // sectors per 1/60 s
};

using CdBurst = CdromBurst;

// Everything a drive reset restores, at its reset value.
struct CdDrive {
    // register file, FIFOs and response interrupts
    uint8_t index_reg = 0;
    uint8_t stat_reg = 0x10;
    uint8_t request_reg = 0;
    uint8_t irq_enable = 0x1F;
    uint8_t irq_flag = 0;
    uint8_t param_fifo[16] = {};
    int32_t param_count = 0;
    uint8_t response_fifo[16] = {};
    int32_t response_count = 0;
    int32_t response_read = 0;
    uint64_t cdrom_irq_present_due = 0;
    uint32_t cdrom_irq_generation = 0;
    int32_t cdrom_intc_request_latched = 0;
    uint32_t cdrom_intc_latched_generation = 0;
    CdQueuedCmd queued_cmd = {};
    CdPending pending = {};
    uint8_t pending_dataready = 0;
    uint8_t pending_dataready_stat = 0;
    int32_t pending_dataready_slot = 0;
    uint64_t pending_present_due = 0;
    int32_t s_lid_irq_pending = 0;

    // sector FIFO and ring
    CdSectorSlot s_data_fifo = {};
    CdSectorSlot s_sector_ring[kRingSlots] = {};
    int32_t s_ring_read = 0;
    int32_t s_ring_write = 0;

    // command state
    uint8_t mode_reg = 0;
    uint8_t seek_min = 0, seek_sec = 0, seek_sect = 0;
    int32_t s_setloc_lba = -1;
    int32_t setloc_pending = 0;
    int32_t setloc_seek_far = 0;
    uint8_t filter_file = 0, filter_channel = 0;
    uint8_t cd_muted = 0;

    // read engine
    int32_t reading = 0;
    uint8_t read_cmd = 0;
    int32_t read_min = 0, read_sec = 0, read_sect = 0;
    int32_t read_delay = 0;
    int32_t xa_data_end_pending = 0;
    uint8_t last_sector_buffer[kSectorBytes] = {};
    int32_t last_sector_lba = -1;
    int32_t last_sector_size = 0;
    int32_t last_sector_frame = 0;
    uint8_t last_sector_mode = 0;
    uint8_t last_sector_have_raw = 0;
    uint8_t last_sector_raw_mode = 0;
    uint8_t last_sector_xa_file = 0, last_sector_xa_channel = 0;
    uint8_t last_sector_xa_submode = 0, last_sector_xa_coding = 0;
    uint64_t timing_next_due = 0; // scheduled cycle of the next sector, 0 when no read runs

    // XA and CD audio streaming
    int32_t xa_stream_active = 0;
    uint8_t xa_stream_file = 0xFF, xa_stream_channel = 0xFF, xa_stream_coding = 0xFF;
    int32_t xa_hist_l[2] = {};
    int32_t xa_hist_r[2] = {};
    int32_t cdda_playing = 0;
    int32_t cdda_track = 0;
    int32_t cdda_lba = 0;
    int32_t cdda_delay = 0;
    int32_t cdda_data_end_pending = 0;
    uint64_t cdda_sectors_played = 0;

    // lid
    CdLid s_lid = {};

    // load acceleration: warm routes, their matcher and statistics
    CdWarmRoute s_warm_routes[kWarmRouteMax] = {};
    int32_t s_warm_routes_count = 0;
    int32_t s_warm_route_configured = 0;
    int32_t s_warm_route_enabled = 0;
    int32_t s_warm_route_armed = 0;
    int32_t s_warm_route_armed_lba = -1;
    int32_t s_warm_route_active = 0;
    int32_t s_warm_route_active_index = -1;
    int32_t s_warm_route_next = 0;
    int32_t s_warm_route_last_lba = -1;
    uint64_t s_warm_route_matches = 0;
    uint64_t s_warm_route_mismatches = 0;
    uint64_t s_warm_route_sectors = 0;
    uint64_t s_warm_route_consumer_waits = 0;
    uint64_t s_warm_route_consumer_wait_cycles = 0;
    int32_t s_accel_block_accum = 0;
};

extern CdDrive cd;

// State a drive reset keeps.
extern IsoDisc* iso_handle;
extern uint8_t cd_pending_vol[4];
extern uint8_t cd_decode_vol[4];
extern uint64_t s_stream_generation;
extern CdBurst s_bursts[kBurstSlots];
extern int32_t s_burst_count;
extern char s_disc_roster[kRosterSlots][kRosterPathBytes];
extern int32_t s_disc_roster_count;
extern int32_t s_disc_selected;
extern int32_t g_disc_speed_divisor;
extern int32_t g_game_divisor;
extern int32_t g_instant_max_per_frame;
extern uint64_t s_ring_starved, s_ring_dropped, s_dataready_fires, s_int1_pended, s_int1_lost;
extern uint64_t s_accel_consumer_waits, s_accel_consumer_wait_cycles;

inline uint64_t cd_now() { return psx_cycle_count; }
// Cycles from now until `due`: 0 when it has passed, at most 0x7FFFFFFF.
inline uint32_t cd_until(uint64_t due)
{
    const uint64_t now = cd_now();
    if (due <= now) return 0;
    const uint64_t d = due - now;
    return d > 0x7FFFFFFFu ? 0x7FFFFFFFu : (uint32_t)d;
}
// Low 32 bits of the host frame counter.
inline uint32_t cd_frame() { return (uint32_t)s_frame_count; }
inline bool cd_no_disc() { return !iso_handle || cd.s_lid.open; }
inline uint8_t cd_bcd(uint32_t x) { return (uint8_t)(((x / 10) << 4) | (x % 10)); }
inline uint32_t cd_unbcd(uint8_t p) { return (uint32_t)(p >> 4) * 10 + (p & 0xFu); }
inline bool slot_unread(const CdSectorSlot& s) { return s.size > 0 && s.consumed < s.size; }
inline int32_t sector_period()
{
    return (cd.mode_reg & 0x80) ? kSectorPeriodDouble : kSectorPeriodSingle;
}

// ---- register interface (cdrom_regs.cpp)
void cd_arm_irq(uint8_t n);
void fire_cdrom_irq();
void present_cdrom_irq();
// A one-byte response holding stat_reg (response_read 0), armed and fired.
void cd_respond_stat(uint8_t irq);
// The scheduled events changed outside a service step: the clock asks again.
void cd_schedule_changed();

// ---- commands (cdrom_commands.cpp)
void exec_command(uint8_t cmd);
void process_pending();
void stop_read();
void stop_cdda();
void stop_xa_stream();

// ---- read engine (cdrom_read_engine.cpp)
void start_read_stream(uint8_t cmd);
void read_step(uint32_t cycles);
// 1 delivered into the ring, 0 read but not delivered (XA audio, the
// filter), kSectorUnreadable when no sector can be read there (past the
// image's end, a damaged CHD hunk).
constexpr int kSectorUnreadable = -1;
int read_sector_at_with_raw(int32_t min, int32_t sec, int32_t sect, const uint8_t* raw);
// The console's answer to a sector it cannot read: the read stops with
// interrupt 5, the status with its seek-error bit and error code 04.
void report_unreadable_sector();
int deliver_read_sector_with_raw(const uint8_t* raw);
void present_slot(int32_t n);
void advance_read_position();
void clear_ring();
void drop_held_dataready();

// ---- XA and CD audio (cdrom_xa.cpp, cdrom_cdda.cpp, cdrom_audio.cpp)
constexpr int32_t kCddaSectorFrames = 588;
constexpr int32_t kCddaSectorCycles = 451584; // at every drive speed
constexpr int32_t kXaMaxOutFrames = 9408;
int maybe_deliver_xa_audio(const uint8_t* raw, int32_t lba, const uint8_t* subheader);
void process_cdda_stream(int32_t cycles);
// The guest's volume matrix over interleaved L, R frames, in place.
void cd_audio_mix(int16_t* frames, int32_t n);
// Reports every run of 64 or more silent frames to the audio trace.
void cd_audio_silence_report(const int16_t* frames, int32_t n, int32_t lba, uint32_t tag);

// ---- lid and disc (cdrom_drive.cpp)
void begin_tray_open_cycle();
// The lid-open error response (0x11, 0x08; stat 0x11), armed as interrupt 5.
void arm_lid_open_response();
void process_lid_state();
void spu_cd_input_reset(); // empties the sound processor's CD-audio input
// The host row (cdrom.cpp).
void savestate_disc_scope(int32_t disc);
bool netplay_cd_bisect_active();
uint32_t netplay_sim_tick();
bool netplay_resimulating();

// ---- load acceleration (cdrom_load_accel.cpp)
int32_t accel_scaled_delay(int32_t console_delay);
int32_t accel_read_delay(int32_t console_delay);
bool accel_read_waits(uint32_t cycles);
bool warm_route_wait_state();
void warm_route_setloc(int32_t lba);
void warm_route_reset_matcher();
void accel_burst_fill(CdBurst& b);

// ---- diagnostics records (cdrom_diag.cpp)
enum CdTimingFlag : uint8_t {
    kTimingData = 0x01,
    kTimingDmaRefill = 0x02,
    kTimingHeld = 0x04,
    kTimingLost = 0x08,
    kTimingArmed = 0x10,
    kTimingExposed = 0x20,
};
void trace_cdrom(char kind, uint32_t address, uint32_t value, uint8_t extra);
void cd_history_command(char kind, uint8_t cmd, const uint8_t* params, int32_t count);
void cd_history_sector(int delivered, int played_xa);
// Opens the timing record of the sector now due; scheduled is the next-due
// cycle (the actual one when none was set).
void cd_timing_open(int32_t lba);
void cd_timing_open_at(int32_t lba, uint64_t scheduled);
void cd_timing_mark(uint8_t flags, uint64_t cycle);
void cd_timing_mark_held();
void cd_timing_mark_held_armed(uint64_t cycle);
void cd_timing_mark_lost_held();
void cd_timing_mark_exposed(uint64_t cycle);
void cd_timing_forget_held();
void cd_probe_read_start(int32_t first_delay);
void cd_probe_delay(char kind, int32_t delay);
void cd_diag_reset(); // trace, command and sector histories
int cd_dma_trace_enabled();
// Bisect log lines on standard error (cdrom_bisect.cpp).
void cd_bisect_read_start();
void cd_bisect_command(const char* word, uint8_t cmd, const uint8_t* params, int32_t count);

} // namespace cdrom_internal
