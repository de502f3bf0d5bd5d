// The CD-ROM drive: the register interface at 0x1F801800-0x1F801803 with its
// FIFOs and response interrupts, the command set, the read engine with its
// sector ring and DMA channel 3, the lid and the mounted disc with the host's
// disc roster, and the host's load acceleration. The memory bus, the clock
// and the DMA engine reach it through the first group of calls; start-up,
// the frame loop, the disc tray and diagnostics through the others.
#pragma once
#include <stdint.h>

#include "core/device_rows.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- bus, clock and DMA channel 3 ---- */
uint32_t cdrom_read(uint32_t address);
void cdrom_write(uint32_t address, uint32_t value);
/* Cycles until the drive next needs service; 0xFFFFFFFF = nothing due or
   bit 2 of the mask clear. */
uint32_t cdrom_cycles_to_irq(uint32_t i_mask);
void cdrom_advance(uint32_t cycles);
void cdrom_tick(void); /* cdrom_advance(33868) */
int cdrom_dma_ready(void);
uint32_t cdrom_dma_read(void);
uint32_t cdrom_dma_sector_word_count(void);

/* ---- reset, disc and lid ---- */
/* Resets the drive; with a path, the mounted image is replaced (a path that
   cannot be opened leaves the drive without a disc). */
void cdrom_init(const char* path);
int cdrom_has_disc(void); /* an image is mounted and the lid is closed */
/* Opens the lid for two seconds of guest time and closes it on the same disc. */
void debug_force_cd_reinsert(void);
void cdrom_disc_roster_set(const char* const* paths, int32_t count, int32_t selected);
int32_t cdrom_disc_roster_count(void);
const char* cdrom_disc_roster_path(int32_t n); /* 1-based; null when out of range */
int32_t cdrom_disc_selected(void);               /* 1-based; 0 = none */
int cdrom_disc_select(int32_t n);                /* 1 when disc n was mounted */
uint32_t cdrom_mounted_sector_count(void);
int cdrom_mounted_track_count(void);

/* ---- host queries (no side effects) ---- */
int32_t cdrom_get_setloc_lba(void);
int32_t cdrom_get_stream_start_lba(void);
int32_t cdrom_get_delivered_lba(void);
uint64_t cdrom_get_stream_generation(void);
int cdrom_xa_stream_active(void);
int cdrom_data_read_active(void);
int cdrom_fmv_stream_pending(void);
int cdrom_load_in_progress(void);

/* ---- load acceleration ---- */
void cdrom_set_game_speed(int32_t divisor);  /* applies once the game starts */
int32_t cdrom_notify_game_started(void);     /* returns the divisor now in force */
void cdrom_set_speed(int32_t divisor);       /* 1 console, n > 1 faster, 0 instant */
int cdrom_set_instant_rate(int32_t rate);    /* sectors per 1/60 s, clamped to 1..4096 */
int32_t cdrom_get_instant_rate(void);
void cdrom_register_warm_route(int32_t arm_lba, const int32_t* lbas, int32_t count, int32_t rate);
int cdrom_warm_route_set_enabled(int on);

/* ---- host row ----
   What the drive needs of the save states above it: the disc scope of the
   save slots, told at every disc change. The neutral row (no scope) answers
   until the owner installs its own; the row must outlive its use. */
typedef struct CdromHostRow {
    void (*savestate_set_disc_scope)(int32_t disc);
} CdromHostRow;
void cdrom_set_host_row(const CdromHostRow* row); /* null: the neutral row */
void cdrom_reset_host_row(void);

/* Live drive registers for the DMA capture (CdromDebugSnapshot:
   core/device_rows.h). */
void cdrom_debug_snapshot(CdromDebugSnapshot* record);

/* Installs the drive's rows in the core: bus port, clock row, DMA channel 3
   and the load state. */
void cdrom_install(void);

#ifdef __cplusplus
}
#endif
