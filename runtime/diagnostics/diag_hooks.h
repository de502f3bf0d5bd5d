/* The diagnostics entry points that the rest of the program calls: the
   dispatch trace hook and game-started marker, the trace-ring writers,
   inspection-server hooks (cheap when the server is not running), host
   timing spans, presentation recorders and the fatal halt. Plain C so C
   modules, generated code and BIOS modules can call them. Reader and control
   interfaces of each recorder are in that recorder's own header. */
#ifndef PSX_DIAG_HOOKS_H
#define PSX_DIAG_HOOKS_H

#include <stdint.h>

#include "core/diag_sink.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__cplusplus)
#define PSX_DIAG_NORETURN [[noreturn]]
#else
#define PSX_DIAG_NORETURN _Noreturn
#endif

/* ---- fatal halt, crash trace, exit origin ---- */
/* Records the first fatal reason, writes the reports and ends the process
   with status 1 (or keeps serving the inspection server when it runs). */
PSX_DIAG_NORETURN void psx_fatal_halt(const char *message);
/* First fatal reason of the run, null until one is recorded. */
extern const char *volatile g_psx_fatal_reason;
/* Writes the crash trace report for reason; extra may be null. */
void psx_crash_trace_dump(const char *reason, const char *extra);
void psx_crash_trace_install_handlers(void);
/* Who asked the process to end; the pointer is kept, not copied, so pass
   texts that live until exit. Null changes nothing. */
void psx_crash_trace_set_exit_origin(const char *label);
const char *psx_crash_trace_exit_origin(void);

/* Writes "psx_cps_exit_trace.json" (the guest's last calls and stack) for
   the CPU the guest ended on; 1 when written. */
int psx_exit_trace_write(const CPUState *cpu);

/* ---- freeze watchdog ---- */
/* Starts the watchdog once per process, on the emulation thread (the thread
   whose stack the dumps sample); non-zero when it runs. */
int freeze_heartbeat_start(const char *name);
/* Non-zero while the host holds the game paused (not a hang); returns the
   stored 0/1. */
int freeze_heartbeat_set_paused(int on);

/* ---- dispatch trace hook and game-started marker ---- */
/* Called by the dispatcher once per dispatch, before the target runs. */
void fntrace_record(CPUState *cpu, uint32_t target);
int fntrace_record_quiet(CPUState *cpu, uint32_t target);
/* The marking step alone, for calls into guest RAM code. */
void fntrace_maybe_mark_game_started(CPUState *cpu, uint32_t target);
void fntrace_mark_game_started(CPUState *cpu);
/* Sets the marker without any marking effects (save-state load). */
int fntrace_restore_game_started(int flag);
/* Physical entry of the game executable; clears the marker. */
void fntrace_set_game_range(uint32_t entry);

/* Set when a call targets the first 64 bytes of a segment; stops the
   function-entry trace and the interpreter's instruction logs. Owned by the
   interpreter (interp/interp_dispatch.h). */
extern int g_insn_log_frozen;

/* Function-entry trace ring (armed targets only). */
typedef struct FntraceEntry {
    uint32_t frame, target, ra, a0, a1, a2, a3, s3, sp;
} FntraceEntry;
#define FNTRACE_RING_SIZE 0x400000u
extern FntraceEntry g_fntrace_ring[FNTRACE_RING_SIZE];
extern uint64_t g_fntrace_seq;

/* ---- inspection server hooks (diagnostics/debug_server.h for the rest) ---- */
void debug_server_poll(void);
void debug_server_wait_if_paused(void);
void debug_server_shutdown(void);
void debug_server_trace_dispatch(uint32_t key);
void debug_server_log_thread_event(int kind, CPUState *cpu, uint32_t current_tcb, uint32_t target_tcb);
void debug_server_log_restore_event(int kind, ...);
void debug_server_log_probe(void);
void debug_server_log_sio_write(uint32_t addr, uint32_t value, int width);
void debug_server_trace_mmio_read(uint32_t addr, uint32_t value, int width);
void debug_server_trace_mmio_write(uint32_t addr, uint32_t value, int width);
/* The bus calls this for 32-bit RAM reads while g_ram_read_watch_active. */
void debug_server_trace_ram_read_watch(uint32_t offset, uint32_t value);

/* Registers the guest CPU for diagnostics (debug_cpu_ptr) and starts the
   guest cycle profile. */
void debug_server_set_cpu(CPUState *cpu);

/* ---- dispatch records ---- */
/* kind 0 = game, 1 = BIOS row reached through another segment. */
void psx_segment_miss_record_kind(uint32_t pc, uint32_t canonical, uint32_t ra, uint32_t sp,
                                  uint32_t frame, uint32_t kind);
/* Records a miss when pc has no entry but an alias in another segment does;
   returns that alias, or 0. */
uint32_t psx_segment_miss_note(uint32_t pc, psx_is_entry_fn is_entry, uint32_t ra, uint32_t sp,
                               uint32_t frame);
void psx_unknown_dispatch_record(uint32_t pc, uint32_t key, uint32_t ra, uint32_t a0, uint32_t a1);
uint64_t crash_trace_dispatch_seq_get(void);
uint32_t crash_trace_dispatch_ring_get(uint64_t index);

/* ---- hardware traces ---- */
void device_trace_note(uint32_t line, uint32_t detail);
int device_trace_arm(int on);
/* Event kinds: 1 IRQ_DELIVER, 2 IRQ_GATE, 3 ISTAT_RAISE, 4 ISTAT_CHANGE,
   5 DMA_KICK, 6 DMA_DONE, 7 MODE, 8 DMA_SCHED, 9 ENQ, 10 DEQ. Both return
   the execution mode recorded (1 translated, 2 overlay, 3 interpreter). */
int event_ring_record(uint32_t kind, uint32_t detail);
int event_ring_record_aux(uint32_t kind, uint32_t detail, uint32_t aux);
/* Kinds: 1 vblank, 2 disp_start, 3 draw_area, 4 ll_start, 5 ll_end,
   6 present, 7 present_skip, 8 disp_capture, 9 fill. */
void gpu_timeline_note(uint32_t kind, uint32_t a, uint32_t b);

/* ---- parity trace ---- */
int parity_trace_is_armed(void);
int parity_trace_arm(int on);
void parity_trace_config(uint32_t watched_tcb, uint32_t trigger, uint32_t epc_off, uint32_t state_off,
                         const uint32_t *watches, int n);
void parity_trace_record(uint32_t kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t target,
                         parity_read_word_fn read_word, void *user);
/* Called for every RAM store with the RAM offset, size 1/2/4 and store PC. */
void parity_trace_note_write(uint32_t addr, uint32_t width, uint32_t pc);

/* ---- memory-card recorders ---- */
void card_read_summary_record(uint8_t slot, uint8_t cmd, uint16_t sector, uint8_t checksum,
                              uint8_t data_idx, const uint8_t *data);
void card_data_writes_arm(uint8_t value, uint16_t state, uint8_t idx, uint8_t slot);
/* Called for every RAM store; 1 when the store was recorded. */
int card_data_writes_check(uint32_t addr, uint32_t value, uint32_t width);

/* ---- host timing ---- */
uint64_t host_clock_us(void);
uint64_t host_span_begin(void);
/* Records spans of 50 us or more; callable from any thread. */
void host_span_end(uint16_t kind, uint64_t start_us, uint32_t value);
/* Once per guest frame from the emulation thread (marks it as such). */
void host_frame_stamp(uint32_t frame, uint32_t a, uint32_t b);

/* ---- presentation recorders ---- */
uint64_t latency_ring_frame_begin(void);
/* 1 paced, 2 swap begin, 3 swap end. */
void latency_ring_mark(uint32_t point);
void latency_ring_restamp_input(void);
void latency_ring_set_backend(const char *name);
void latency_ring_set_present_mode(int mode);

typedef struct PsxVideoCadence {
    int valid;
    uint32_t swaps, mean_us, p50_us, p95_us, p99_us, max_us, hitches;
    double span_ms, fps;
} PsxVideoCadence;
void psx_video_telemetry_compose(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                                 int32_t g, int32_t h);
/* status: 0 failure, negative unknown, positive success. */
void psx_video_telemetry_present(int status);
void psx_video_telemetry_cadence(int window_ms, int reset, PsxVideoCadence *out);

/* ---- render frame trace (render-pass transaction) ---- */
void psx_frame_trace_configure_from_env(void);
int psx_frame_trace_enabled(void);
void psx_frame_trace_set_clock(uint64_t (*clock_ms)(void));
void psx_frame_trace_reset(void);
int psx_frame_trace_open(void);
void psx_frame_trace_add(uint32_t stage, uint64_t us);
void psx_frame_trace_attempt(uint64_t attempt, uint32_t shed, uint32_t shed_ms);
void psx_frame_trace_result(int published, uint64_t pair_id, int eye_failed, const char *reason);
void psx_frame_trace_flag(uint32_t bits);
void psx_frame_trace_note(const char *text);
void psx_frame_trace_draw(uint32_t eye, uint32_t prims, uint32_t tex_prims);
void psx_frame_trace_eye_cycles(uint32_t eye, uint32_t cycles);
void psx_frame_trace_gpu(uint64_t tex_bytes, uint32_t leaks);
void psx_frame_trace_commit(void);

/* ---- starvation watchdog and ring (interface only: record nothing) ---- */
void starvation_watchdog_check(void);
void starvation_watchdog_heartbeat(void);
void starvation_ring_pc_sample(void);
void starvation_ring_reset(void);
void starvation_ring_dump(void);
/* The controller port's pacing trace: kind and a snapshot of the exchange. */
void starvation_ring_record(uint32_t kind, uint32_t lo, uint32_t hi, uint32_t ctrl, uint32_t stat,
                            uint32_t shifter_active, uint32_t shift_remaining, uint32_t buffered,
                            uint32_t ack_pending, uint32_t ack_remaining, uint32_t bus_owner,
                            uint32_t bus_byte_index, uint32_t active_device, uint32_t card_state,
                            uint32_t pad_state, uint32_t selected_slot, uint32_t timing_active);

#ifdef __cplusplus
}
#endif

#endif /* PSX_DIAG_HOOKS_H */
