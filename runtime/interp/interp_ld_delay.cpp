// The interpreter's private load-delay slot and its saved form and the
// unsupported-instruction latch.
#include "interp/interp_exec.h"
#include "interp/interp_ld_delay.h"

// Holds at most one pending register write in a global slot: flush commits and disarms it, discard
// drops it, and save and restore copy it as four words in an order unlike the struct's.
uint32_t g_unsupported_seen = 0;
uint32_t g_unsupported_pc = 0;
uint32_t g_unsupported_insn = 0;
const char* g_unsupported_reason = nullptr;

uint64_t g_interp_aborts = 0;
uint64_t g_interp_insns_run = 0;


InterpLdSlot s_ld_slot = {0, 0, 0, 0};

uint32_t interp_ld_delay_flush(uint32_t* regs) {
    if (!s_ld_slot.armed) return 0;
    const uint32_t rt = s_ld_slot.rt;
    s_ld_slot.armed = 0;
    s_ld_slot.age = 0;
    // With null regs the slot is already disarmed, so the value is dropped though its register
    // number is still returned.
    if (regs) {
        if (rt != 0) regs[rt] = s_ld_slot.val;
        regs[0] = 0;
    }
    return rt;
}

void interp_ld_delay_discard(void) { s_ld_slot = InterpLdSlot{0, 0, 0, 0}; }

void interp_ld_delay_save(uint32_t* record4) {
    if (!record4) return;
    record4[0] = s_ld_slot.rt;
    record4[1] = s_ld_slot.val;
    record4[2] = s_ld_slot.age;
    record4[3] = s_ld_slot.armed;
}

void interp_ld_delay_restore(const uint32_t* record4) {
    if (!record4) return;
    // Keeps the index flush later writes through within 0..31; a recorded 33 becomes 1.
    s_ld_slot.rt = record4[0] & 31u;
    s_ld_slot.val = record4[1];
    s_ld_slot.age = record4[2] ? 1u : 0u;
    s_ld_slot.armed = record4[3] ? 1u : 0u;
}
