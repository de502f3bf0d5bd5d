// Wiring of the recorders to the other subsystems. A neighbour whose unit
// is not in the program yet answers 0 / does nothing here until it arrives.
#include "diagnostics/diag_neighbours.h"

uint64_t diag_nb_guest_cycle() { return 0; }
uint64_t diag_nb_guest_cycle_committed() { return 0; }
uint32_t diag_nb_current_func() { return 0; }
uint32_t diag_nb_last_store_pc() { return 0; }
uint32_t diag_nb_istat() { return 0; }
uint32_t diag_nb_imask() { return 0; }
uint32_t diag_nb_read_word(uint32_t) { return 0; }
uint64_t diag_nb_bail_flattened() { return 0; }
void diag_nb_bail_record(uint32_t, uint32_t, uint32_t, uint32_t) {}
int diag_nb_in_exception() { return 0; }
uint32_t diag_nb_last_block() { return 0; }
uint32_t diag_nb_last_fn_entry() { return 0; }
uint32_t diag_nb_exec_phase() { return 0; }
void diag_nb_install_cycle_sampler(void (*)(uint64_t, uint32_t, uint64_t), uint32_t) {}

int diag_nb_text_image_registered() { return 0; }
int diag_nb_game_address_in_text(uint32_t) { return 0; }
int diag_nb_game_text_native_ok(uint32_t) { return 0; }
void diag_nb_clear_image_baseline() {}
void diag_nb_clear_low_boot_scratch() {}

uint32_t diag_nb_overlay_inprogress() { return 0; }
uint32_t diag_nb_overlay_native_inprogress() { return 0; }
int diag_nb_interp_active() { return 0; }

// The mod runtime's dispatch hook (mod_runtime_on_dispatch) goes here.
void diag_nb_mod_on_dispatch(uint32_t) {}
// The text translator's dispatch hook (text_xlate_on_dispatch) goes here.
void diag_nb_text_xlate_on_dispatch(CPUState *, uint32_t) {}
void diag_nb_cdrom_game_started() {}
void diag_nb_boot_state_capture(CPUState *) {}
