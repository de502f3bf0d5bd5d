// Wiring of the recorders to the other subsystems. A neighbour whose unit
// is not in the program yet answers 0 / does nothing here until it arrives.
#include "diagnostics/diag_neighbours.h"
#include "diagnostics/diag_state_row.h"

#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "core/psx_game_table.h"
#include "core/traps.h"
#include "devices/cdrom/cdrom.h"
#include "interp/interp_dispatch.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

uint64_t diag_nb_guest_cycle() { return psx_get_cycle_count(); }
uint64_t diag_nb_guest_cycle_committed() { return psx_cycle_count; }
uint32_t diag_nb_current_func() { return g_debug_current_func_addr; }
uint32_t diag_nb_last_store_pc() { return g_debug_last_store_pc; }
uint32_t diag_nb_istat() { return i_stat; }
uint32_t diag_nb_imask() { return i_mask; }
uint32_t diag_nb_read_word(uint32_t address) { return psx_read_word(address); }
void diag_nb_bail_record(uint32_t site, uint32_t sp, uint32_t pc, uint32_t ra) { psx_bail_record(site, sp, pc, ra); }
int diag_nb_in_exception() { return psx_get_in_exception(); }
// The translated code's block-entry word is not kept by this program's
// generated code yet.
uint32_t diag_nb_last_block() { return 0; }
uint32_t diag_nb_last_fn_entry() { return g_psx_last_fn_entry; }
uint32_t diag_nb_exec_phase() { return static_cast<uint32_t>(psx_exec_phase()); }
void diag_nb_install_cycle_sampler(void (*hook)(uint64_t, uint32_t, uint64_t), uint32_t period) {
    psx_cycle_sample_hook = hook;
    psx_cycle_sample_period = period;
}

int diag_nb_text_image_registered() { return dirty_ram_text_image_registered(); }
int diag_nb_game_address_in_text(uint32_t pc) { return psx_game_address_in_text(pc); }
int diag_nb_game_text_native_ok(uint32_t pc) { return psx_game_text_native_ok(pc); }
void diag_nb_clear_image_baseline() { dirty_ram_clear_image_baseline(); }
void diag_nb_clear_low_boot_scratch() { memory_clear_low_boot_scratch(); }

// The overlay loader's in-progress addresses go here once it exists.
uint32_t diag_nb_overlay_inprogress() { return 0; }
uint32_t diag_nb_overlay_native_inprogress() { return 0; }
int diag_nb_interp_active() { return dirty_ram_interp_is_active(); }

const DiagNbDispatch g_diag_nb_dispatch = {&psx_cycle_count, &g_psx_cyc_batch, &g_psx_cyc_local_acc,
                                           &g_psx_bail_flattened};
// The drive switches to the game's disc speed once the game runs.
void diag_nb_cdrom_game_started() { (void)cdrom_notify_game_started(); }
// The save-state boot capture, through the row the state area installs.
void diag_nb_boot_state_capture(CPUState *cpu) { g_diag_state_row->boot_state_capture(cpu); }
