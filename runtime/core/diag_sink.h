/* What the machine core, the interpreter, the devices and the GPU hand to
   the diagnostics: the dispatch trace and game-started marker, the trace
   rings, the inspection server's hooks, the crash report and the fatal
   halt, as one row the diagnostics install; the neutral row of a program
   without diagnostics records nothing, and its fatal halt prints the reason
   and ends the process. Also the state both sides share: the guest frame
   counter, the CPU registered for inspection and the RAM read-watch switch.
   Plain C. */
#ifndef PSX_CORE_DIAG_SINK_H
#define PSX_CORE_DIAG_SINK_H

#include <stdint.h>
#include <stdlib.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Guest frame counter; the frame loop adds 1 at the start of each frame. */
extern uint64_t s_frame_count;
/* The guest CPU registered for diagnostics; null until then. */
extern CPUState* debug_cpu_ptr;
/* The bus reports 32-bit RAM reads to the inspection server while set. */
extern int g_ram_read_watch_active;
/* The RAM-store observers' switches: the bus calls parity_trace_note_write
   and card_data_writes_check only while theirs is set. */
extern int g_parity_trace_armed;
extern int g_card_data_writes_armed;
/* Set while the trace may still mark the game as started (its entry is
   known and it has not started); the row's fntrace_maybe_mark_game_started
   does nothing while it is 0. Written by the diagnostics. */
extern int g_psx_game_start_armed;

typedef int (*psx_is_entry_fn)(uint32_t address);
typedef uint32_t (*parity_read_word_fn)(void* user, uint32_t address);

/* A complete row: every entry set. The meaning of each entry is that of the
   diagnostics function of the same name (diagnostics/diag_hooks.h). */
typedef struct PsxDiagHooks {
    /* dispatch trace and game-started marker; a record that runs anything
       a translated body's word depends on (a hook, a service) must clear
       g_psx_body_carry (core/body_carry.h), as the diagnostics' own does */
    void (*fntrace_record)(CPUState* cpu, uint32_t target);
    /* fntrace_record when it would run no hook and none of its rare parts
       (1), else nothing (0): a caller that cannot take those parts where it
       stands tests and records in one; the neutral row says 0 */
    int (*fntrace_record_quiet)(CPUState* cpu, uint32_t target);
    void (*fntrace_maybe_mark_game_started)(CPUState* cpu, uint32_t target);
    /* dispatch records */
    void (*psx_segment_miss_record_kind)(uint32_t pc, uint32_t canonical, uint32_t ra, uint32_t sp,
                                         uint32_t frame, uint32_t kind);
    uint32_t (*psx_segment_miss_note)(uint32_t pc, psx_is_entry_fn is_entry, uint32_t ra, uint32_t sp,
                                      uint32_t frame);
    void (*psx_unknown_dispatch_record)(uint32_t pc, uint32_t key, uint32_t ra, uint32_t a0, uint32_t a1);
    uint64_t (*crash_trace_dispatch_seq_get)(void);
    uint32_t (*crash_trace_dispatch_ring_get)(uint64_t index);
    /* crash report and fatal halt (never returns) */
    void (*psx_crash_trace_dump)(const char* reason, const char* extra);
    void (*psx_fatal_halt)(const char* message);
    /* inspection server */
    void (*debug_server_poll)(void);
    void (*debug_server_wait_if_paused)(void);
    void (*debug_server_trace_dispatch)(uint32_t key);
    void (*debug_server_log_thread_event)(int kind, CPUState* cpu, uint32_t current_tcb, uint32_t target_tcb);
    void (*debug_server_log_restore_event)(int kind, ...);
    void (*debug_server_trace_mmio_read)(uint32_t addr, uint32_t value, int width);
    void (*debug_server_trace_mmio_write)(uint32_t addr, uint32_t value, int width);
    void (*debug_server_trace_ram_read_watch)(uint32_t offset, uint32_t value);
    /* a RAM store about to land at offset (the old value still there) in a
       page the debugger watches (core/dirty_ram.h) */
    void (*debug_server_trace_write_check)(uint32_t offset, uint32_t value, uint32_t width);
    /* hardware traces */
    void (*device_trace_note)(uint32_t line, uint32_t detail);
    int (*event_ring_record)(uint32_t kind, uint32_t detail);
    int (*event_ring_record_aux)(uint32_t kind, uint32_t detail, uint32_t aux);
    void (*gpu_timeline_note)(uint32_t kind, uint32_t a, uint32_t b);
    /* parity trace and memory-card recorder, on every RAM store */
    int (*parity_trace_is_armed)(void);
    void (*parity_trace_note_write)(uint32_t addr, uint32_t width, uint32_t pc);
    void (*parity_trace_record)(uint32_t kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t target,
                                parity_read_word_fn read_word, void* user);
    int (*card_data_writes_check)(uint32_t addr, uint32_t value, uint32_t width);
    /* starvation watchdog */
    void (*starvation_watchdog_check)(void);
    void (*starvation_ring_pc_sample)(void);
    /* host timing spans (overlay loader rescans and module loads) */
    uint64_t (*host_span_begin)(void);
    void (*host_span_end)(uint16_t kind, uint64_t start_us, uint32_t value);
    /* the render passes' frame trace: one record per stereo pair */
    int (*frame_trace_enabled)(void);
    /* configured from the environment, given the clock, emptied */
    void (*frame_trace_session_reset)(uint64_t (*clock_ms)(void));
    int (*frame_trace_open)(void);
    void (*frame_trace_add)(uint32_t stage, uint64_t us);
    void (*frame_trace_attempt)(uint64_t attempt, uint32_t shed, uint32_t shed_ms);
    void (*frame_trace_result)(int published, uint64_t pair_id, int eye_failed, const char* reason);
    void (*frame_trace_flag)(uint32_t bits);
    void (*frame_trace_note)(const char* text);
    void (*frame_trace_draw)(uint32_t eye, uint32_t prims, uint32_t tex_prims);
    void (*frame_trace_eye_cycles)(uint32_t eye, uint32_t cycles);
    void (*frame_trace_gpu)(uint64_t tex_bytes, uint32_t leaks);
    void (*frame_trace_commit)(void);
} PsxDiagHooks;

/* Never null. */
extern const PsxDiagHooks* g_psx_diag;
/* Installs a complete row; null puts the neutral row back. */
void psx_diag_hooks_set(const PsxDiagHooks* hooks);
void psx_diag_hooks_reset(void);
/* The neutral row, to start a partial row from. */
const PsxDiagHooks* psx_diag_hooks_neutral(void);

/* The fatal halt through the row; ends the process even if the row's entry
   returns. */
#if defined(__cplusplus)
[[noreturn]]
#else
_Noreturn
#endif
static inline void psx_diag_fatal_halt(const char* message)
{
    g_psx_diag->psx_fatal_halt(message);
    abort();
}

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_DIAG_SINK_H */
