// What the recorders read from and notify in other subsystems, behind one
// unit so the recorders never depend on a neighbour's internals and each
// neighbour is wired in one place.
#pragma once

#include <cstdint>

#include "psx_cpu_state.h"

// Guest machine core.
uint64_t diag_nb_guest_cycle();           // cycle count now, batch included
uint64_t diag_nb_guest_cycle_committed(); // committed counter only
uint32_t diag_nb_current_func();          // function being dispatched
uint32_t diag_nb_last_store_pc();
uint32_t diag_nb_istat();
uint32_t diag_nb_imask();
uint32_t diag_nb_read_word(uint32_t address); // full bus decode
void diag_nb_bail_record(uint32_t site, uint32_t sp, uint32_t pc, uint32_t ra);
int diag_nb_in_exception();
uint32_t diag_nb_last_block();
uint32_t diag_nb_last_fn_entry();
uint32_t diag_nb_exec_phase();
void diag_nb_install_cycle_sampler(void (*hook)(uint64_t now, uint32_t periods, uint64_t due),
                                   uint32_t period);

// Game text and code-RAM tracking.
int diag_nb_text_image_registered();
int diag_nb_game_address_in_text(uint32_t pc);
int diag_nb_game_text_native_ok(uint32_t pc);
void diag_nb_clear_image_baseline();
void diag_nb_clear_low_boot_scratch();

// Interpreter and overlays.
uint32_t diag_nb_overlay_inprogress();
uint32_t diag_nb_overlay_native_inprogress();
int diag_nb_interp_active();

// What the dispatch hook reads at every guest call, as data, so that its
// usual path calls nothing: the guest clock's words and the core's count of
// flattened bails.
struct DiagNbDispatch {
    const uint64_t *clock;      // committed cycles
    const uint32_t *batch;      // charged, not yet committed
    uint32_t *const *local_acc; // attached accumulator, or null
    const uint64_t *bail_flattened;
};
extern const DiagNbDispatch g_diag_nb_dispatch;

// The mod runtime's and the text translator's dispatch hooks, set by their
// owners while they have work (diag_dispatch_hooks.cpp). The record is null
// while neither is set, so that the trace's usual path tests one word.
struct DiagNbDispatchHooks {
    void (*mod_on_dispatch)(uint32_t target);
    void (*text_xlate_on_dispatch)(CPUState *cpu, uint32_t target);
};
extern const DiagNbDispatchHooks *g_diag_nb_dispatch_hooks;
// Each sets its slot; null clears it. Called on the emulation thread.
void diag_nb_set_mod_on_dispatch(void (*hook)(uint32_t target));
void diag_nb_set_text_xlate_on_dispatch(void (*hook)(CPUState *cpu, uint32_t target));

// diag_nb_guest_cycle through the view.
inline uint64_t diag_nb_dispatch_cycle(const DiagNbDispatch &d) {
    const uint32_t *acc = *d.local_acc;
    return *d.clock + *d.batch + (acc ? *acc : 0u);
}

// Other subsystems told about the game start.
void diag_nb_cdrom_game_started();
void diag_nb_boot_state_capture(CPUState *cpu);
