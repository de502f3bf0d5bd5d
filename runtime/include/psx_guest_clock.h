/* The guest cycle clock: the single time base of the emulated console
   (33,868,800 cycles per second), the device deadline, the cycle batch that
   translated code fills between block exits, the guest cycle scale, the
   windows in which guest time is frozen, and the video timing constants the
   clock's devices read. Plain C: generated code, overlay and BIOS modules
   include it. The inline charging primitives are in psx_timing.h. */
#ifndef PSX_GUEST_CLOCK_H
#define PSX_GUEST_CLOCK_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_CYCLES_PER_SECOND 33868800u
/* Devices are serviced at least this often. */
#define PSX_MAX_SERVICE_DISTANCE 16384u
#define PSX_NO_EVENT 0xFFFFFFFFu

/* ---- clock state (emulation thread only, no locks) ---- */
extern uint64_t psx_cycle_count;        /* guest cycles since boot */
extern uint64_t psx_next_service_cycle; /* 0 forces a service at the next charge */
extern uint32_t psx_in_device_service;  /* charges during a service only move the clock */
extern uint32_t g_psx_cyc_batch;        /* charged, not yet in psx_cycle_count */
extern uint32_t g_psx_cyc_batch_limit;
extern uint32_t* g_psx_cyc_local_acc;   /* attached local accumulator, or null */
extern int32_t g_psx_cyc_bb_defer;      /* translated functions active on the host stack */
extern uint64_t g_psx_cycle_fast_limit; /* fast paths may run unchecked below this cycle */
extern uint32_t g_event_step_conservative;
extern uint32_t g_psx_guest_time_frozen;
extern uint32_t g_psx_render_pass_active; /* owned by the render-pass transaction */
/* Counts device services and slow clock advances: what translated code
   read of the machine before one may no longer hold after it. */
extern uint32_t g_psx_service_epoch;

typedef void (*psx_cycle_sample_fn)(uint64_t now, uint32_t periods, uint64_t due);
extern psx_cycle_sample_fn psx_cycle_sample_hook;
extern uint32_t psx_cycle_sample_period;
extern uint32_t g_plp_cycle_diag;
extern uint64_t g_plp_svc_calls;

/* ---- guest cycle scale: Q16 reciprocal (0x10000 = 1.0) ---- */
extern uint32_t g_psx_gcs_recip_q16;
extern uint32_t g_psx_gcs_frac;
extern uint32_t g_psx_gcs_batch;

/* ---- video timing (set by the frame loop's video standard) ---- */
extern uint32_t g_psx_vblank_cycles;   /* 564480 at 60 Hz, 677376 at 50 Hz */
extern uint32_t g_psx_hblank_cycles;   /* cycles per line */
extern uint32_t g_psx_lines_per_frame;
/* 1 when the standard changed. */
int psx_video_timing_set_pal(int pal);

/* ---- clock operations ---- */
uint64_t psx_get_cycle_count(void); /* clock + batch + attached accumulator */
uint64_t psx_devices_deduzoute_deadline(void);
uint64_t psx_devices_service_to_now(void);
/* Clock value the devices were last brought up to. */
uint64_t psx_devices_synced_cycle(void);
void psx_advance_cycles_slow(uint32_t n);
void psx_devices_mmio_sync(void);
/* The same before a read that sees only state which changes at a device
   event or a guest write (the serial port's data and status, the interrupt
   controller): no service while no device is due. Devices that schedule
   an event on a guest write must bring the deadline forward themselves. */
void psx_devices_mmio_sync_read_quiet(void);
void psx_event_step_conservative_env_init(void);
void psx_cycles_reset_for_boot(void);
void psx_cycles_resync_after_restore(CPUState* ctx);
void psx_cycles_watchdog_fire(void);
void psx_cycles_pc_sample_fire(void);

/* Clock save record of the freeze and uncharged windows (caller-owned). */
typedef struct PsxCycleSave {
    uint64_t cycle_count;
    uint64_t next_service_cycle;
    uint64_t fast_limit;
    uint32_t batch;
    uint32_t batch_limit;
    uint32_t* local_acc;
    uint32_t local_acc_value;
    uint32_t in_device_service;
    int32_t bb_defer;
    uint32_t scale_frac;
    uint32_t scale_mod_gate_open;
    uint32_t scale_ram_gates_open;
} PsxCycleSave;

int psx_cycle_freeze_begin(PsxCycleSave* rec, uint64_t limit, void (*overrun)(void));
void psx_cycle_freeze_end(PsxCycleSave* rec);
int psx_cycle_uncharged_begin(PsxCycleSave* rec, uint64_t limit);
uint64_t psx_cycle_uncharged_counted(void);
int psx_cycle_uncharged_end(PsxCycleSave* rec);
int psx_cycle_replay_begin(uint64_t start_cycle);
uint64_t psx_cycle_replay_end(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_GUEST_CLOCK_H */
