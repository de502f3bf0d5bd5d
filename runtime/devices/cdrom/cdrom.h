// The CD-ROM drive: the register interface at 0x1F801800-0x1F801803 with its
// FIFOs and response interrupts, the command set, the read engine with its
// sector ring and DMA channel 3, XA-ADPCM and CD audio into the sound
// processor's CD input, the lid and the mounted disc with the host's disc
// roster, the host's load acceleration, the save-state record and the
// resident sector feed. The memory bus, the clock and the DMA engine reach
// it through the first group of calls; start-up, the frame loop, the disc
// tray, save states, the mod runtime and diagnostics through the others
// (the diagnostic records are in cdrom_debug.h).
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

/* ---- save states ----
   The drive's record is outside input when restored: validate checks it
   whole, and read refuses (changing nothing) what validate refuses. */
uint32_t cdrom_snapshot_bytes(void);
void cdrom_snapshot_write(void* buffer); /* cdrom_snapshot_bytes() bytes */
int cdrom_snapshot_validate(const void* blob, uint32_t length);
int cdrom_snapshot_read(const void* blob, uint32_t length);
/* Right after a restore: long delays come down to 4096 cycles, and keep
   doing so at each of the next 180 VBlanks. */
void cdrom_accelerate_after_savestate(void);
int32_t cdrom_savestate_boost_vblank(void); /* once per VBlank; VBlanks left */
int cdrom_savestate_cd_wait_active(void);
int32_t cdrom_savestate_boost_vblanks_remaining(void);
int cdrom_resync_deadlines_after_restore(void);

/* ---- resident sector feed ----
   The mod runtime's resident disc cache hands over sectors it holds in host
   memory. Both calls accept only a quiet double-speed ReadN and prove the
   host copy against the mounted image; a refusal (0) changes nothing. */
int cdrom_resident_feed_sector(int32_t lba, const void* data); /* 2048 bytes */
/* Copies the whole run into guest RAM; non-zero on success. */
typedef int (*cdrom_resident_copy_fn)(void* user);
int cdrom_resident_complete_read(int32_t lba, int32_t count, const void* last_data, cdrom_resident_copy_fn copy,
                                 void* user);

/* ---- host row ----
   What the drive needs of the layers above it: the disc scope of the save
   slots, told at every disc change, and netplay's CD bisect query with the
   tick and resimulation flag its log lines carry. The neutral row (no
   scope, no netplay) answers until the owner installs its own; entries left
   null answer neutrally; the row must outlive its use. */
typedef struct CdromHostRow {
    void (*savestate_set_disc_scope)(int32_t disc);
    int (*netplay_cd_bisect_active)(void);
    uint32_t (*netplay_sim_tick)(void);
    int (*netplay_resimulating)(void);
} CdromHostRow;
void cdrom_set_host_row(const CdromHostRow* row); /* null: the neutral row */
void cdrom_reset_host_row(void);

/* Installs the drive's rows in the core: bus port, clock row, DMA channel 3
   and the load state. */
void cdrom_install(void);

#ifdef __cplusplus
}
#endif
