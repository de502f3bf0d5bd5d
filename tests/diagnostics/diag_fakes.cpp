/*
 * Answers the diag_nb_ calls from one shared g_fake object: getters return its fields, and
 * notifications are stored in it or appended to its lists. A test presets fields and RAM words,
 * runs a recorder, then inspects what g_fake collected. Calling fake_reset between tests returns
 * g_fake and the RAM to their defaults and sets both dispatch hooks again.
 */
#include "diag_fakes.h"

#include <cstring>

#include "diagnostics/diag_neighbours.h"

DiagFakes g_fake;
static void set_fake_hooks();
static uint32_t s_ram[kFakeRamSize / 4];

// The mask wraps an address into the array, so 0x801FFF00 lands at byte 0x1FFF00. Reads do not
// wrap: past the RAM size they give 0.
void fake_ram_write(uint32_t address, uint32_t value) { s_ram[(address & (kFakeRamSize - 1)) >> 2] = value; }

uint32_t fake_read_word(uint32_t address) {
    const uint32_t phys = address & 0x1FFFFFFFu;
    return phys < kFakeRamSize ? s_ram[phys >> 2] : 0;
}

void fake_reset() {
    // Assigns in place, so the addresses of cycle and bail_flattened held by g_diag_nb_dispatch
    // stay valid.
    g_fake = DiagFakes{};
    set_fake_hooks();
    std::memset(s_ram, 0, sizeof s_ram);
}

CPUState fake_cpu(uint32_t sp, uint32_t ra) {
    CPUState c;
    std::memset(&c, 0, sizeof c);
    c.gpr[29] = sp;
    c.gpr[31] = ra;
    c.read_word = fake_read_word;
    return c;
}

uint64_t diag_nb_guest_cycle() { return g_fake.cycle; }
uint64_t diag_nb_guest_cycle_committed() { return g_fake.committed_cycle; }
uint32_t diag_nb_current_func() { return g_fake.current_func; }
uint32_t diag_nb_last_store_pc() { return g_fake.last_store_pc; }
uint32_t diag_nb_istat() { return g_fake.istat; }
uint32_t diag_nb_imask() { return g_fake.imask; }
uint32_t diag_nb_read_word(uint32_t address) { return fake_read_word(address); }
void diag_nb_bail_record(uint32_t site, uint32_t sp, uint32_t pc, uint32_t ra) {
    g_fake.bails.push_back({site, sp, pc, ra});
}
int diag_nb_in_exception() { return g_fake.in_exception; }
uint32_t diag_nb_last_block() { return g_fake.last_block; }
uint32_t diag_nb_last_fn_entry() { return g_fake.last_fn; }
uint32_t diag_nb_exec_phase() { return g_fake.phase; }
void diag_nb_install_cycle_sampler(void (*hook)(uint64_t, uint32_t, uint64_t), uint32_t period) {
    g_fake.sampler = hook;
    g_fake.sampler_period = period;
}
int diag_nb_text_image_registered() { return g_fake.text_image; }
int diag_nb_game_address_in_text(uint32_t) { return g_fake.in_text; }
int diag_nb_game_text_native_ok(uint32_t) { return g_fake.native_ok; }
void diag_nb_clear_image_baseline() { g_fake.effects.push_back("baseline"); }
void diag_nb_clear_low_boot_scratch() { g_fake.effects.push_back("scratch"); }
uint32_t diag_nb_overlay_inprogress() { return g_fake.overlay_inprogress; }
uint32_t diag_nb_overlay_native_inprogress() { return g_fake.overlay_native; }
int diag_nb_interp_active() { return g_fake.interp_active; }
static void fake_mod_on_dispatch(uint32_t target) {
    ++g_fake.mod_dispatches;
    g_fake.last_mod_target = target;
}
static void fake_text_xlate_on_dispatch(CPUState *, uint32_t) { ++g_fake.xlate_dispatches; }
static const uint32_t s_no_batch = 0;
static uint32_t *const s_no_acc = nullptr;
// Points straight at g_fake's fields, so a test that changes g_fake.cycle is seen at the next read
// without any call.
const DiagNbDispatch g_diag_nb_dispatch = {&g_fake.cycle, &s_no_batch, &s_no_acc, &g_fake.bail_flattened};
// the recorders' tests run with both neighbours' hooks in place
static void set_fake_hooks() {
    diag_nb_set_mod_on_dispatch(fake_mod_on_dispatch);
    diag_nb_set_text_xlate_on_dispatch(fake_text_xlate_on_dispatch);
}
// Initialising this flag sets the hooks during static initialisation, for tests that never call
// fake_reset.
static const bool s_fake_hooks_set = (set_fake_hooks(), true);
void diag_nb_cdrom_game_started() { g_fake.effects.push_back("cdrom"); }
void diag_nb_boot_state_capture(CPUState *) { g_fake.effects.push_back("boot_capture"); }
