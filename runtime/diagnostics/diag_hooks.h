/* The diagnostics entry points that the guest core, the bus, the devices and
   the generated code call: dispatch trace hook and game-started marker,
   trace-ring writers, inspection-server hooks and the fatal halt. Plain C so
   C modules and generated code can call them. */
#ifndef PSX_DIAG_HOOKS_H
#define PSX_DIAG_HOOKS_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__cplusplus)
#define PSX_DIAG_NORETURN [[noreturn]]
#else
#define PSX_DIAG_NORETURN _Noreturn
#endif

/* ---- fatal halt and crash trace ---- */
/* Records the first fatal reason, writes the reports and ends the process
   with status 1 (or keeps serving the inspection server when it runs). */
PSX_DIAG_NORETURN void psx_fatal_halt(const char *message);
/* Writes the crash trace report for reason; extra may be null. */
void psx_crash_trace_dump(const char *reason, const char *extra);
/* Label of who asked the process to end; the pointer is kept, not copied. */
void psx_crash_trace_set_exit_origin(const char *label);
const char *psx_crash_trace_exit_origin(void);

/* ---- dispatch trace hook and game-started marker ---- */
void fntrace_record(CPUState *cpu, uint32_t target);
int fntrace_is_game_started(void);

/* ---- inspection server hooks (server not running: cheap no-ops) ---- */
void debug_server_poll(void);
void debug_server_trace_dispatch(uint32_t key);
void debug_server_log_thread_event(int kind, CPUState *cpu, uint32_t current_tcb, uint32_t target_tcb);
void debug_server_log_restore_event(int kind, ...);
void debug_server_trace_mmio_read(uint32_t addr, uint32_t value, int width);
void debug_server_trace_mmio_write(uint32_t addr, uint32_t value, int width);
/* The bus calls this for 32-bit RAM reads while g_ram_read_watch_active. */
void debug_server_trace_ram_read_watch(uint32_t offset, uint32_t value);
extern int g_ram_read_watch_active;

/* The guest CPU registered for diagnostics (null until registered). */
extern CPUState *debug_cpu_ptr;
/* Guest frame counter; the frame loop adds 1 at the start of each frame. */
extern uint64_t s_frame_count;

/* ---- dispatch records ---- */
/* kind 0 = game, 1 = BIOS row reached through another segment. */
void psx_segment_miss_record_kind(uint32_t pc, uint32_t canonical, uint32_t ra, uint32_t sp,
                                  uint32_t frame, uint32_t kind);
void psx_unknown_dispatch_record(uint32_t pc, uint32_t key, uint32_t ra, uint32_t a0, uint32_t a1);
uint64_t crash_trace_dispatch_seq_get(void);
uint32_t crash_trace_dispatch_ring_get(uint64_t index);

/* ---- hardware traces ---- */
void device_trace_note(uint32_t line, uint32_t detail);
/* Event kinds: 1 interrupt delivery, 3 VBlank raise, 5 DMA start, 6 and 10
   completion, 8 delayed or asynchronous start, 9 DMA word count or timer
   mode write, 10 timer fire. */
void event_ring_record(uint32_t kind, uint32_t detail);
void event_ring_record_aux(uint32_t kind, uint32_t detail, uint32_t value);
/* Kinds: 4 linked-list start (a = address), 5 completion (a = nodes, b = steps). */
void gpu_timeline_note(uint32_t kind, uint32_t a, uint32_t b);

/* ---- parity trace ---- */
typedef uint32_t (*parity_read_word_fn)(void *user, uint32_t address);
int parity_trace_is_armed(void);
void parity_trace_record(uint32_t kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t target,
                         parity_read_word_fn read_word, void *user);
/* Called for every RAM store. */
void parity_trace_note_write(uint32_t addr, uint32_t width, uint32_t pc);

/* ---- memory-card data-write watch; called for every RAM store ---- */
int card_data_writes_check(uint32_t addr, uint32_t value, uint32_t width);

/* ---- starvation watchdog (interface only) ---- */
void starvation_watchdog_check(void);
void starvation_ring_pc_sample(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_DIAG_HOOKS_H */
