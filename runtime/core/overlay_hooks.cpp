// The overlay side's row the core holds and the neutral row of a machine
// without an interpreter.
#include "core/overlay_hooks.h"

namespace {

// Returning 0 tells the dispatcher that the target did not run; the CPU state is left alone.
int32_t nothing_runs(CPUState*, uint32_t, uint32_t) { return 0; }
void nothing() {}
uint32_t value_as_read(uint32_t, uint32_t, uint32_t value) { return value; }
void no_write(uint32_t, uint32_t, uint32_t) {}
void no_range(uint32_t, uint32_t) {}
void no_capture(uint32_t, uint32_t, const void*) {}
void no_fixup(uint64_t, int32_t) {}
int32_t no_bail() { return 0; }

// Entries of the same signature share one stub. Callers go through the row without testing for
// null, so a new entry in the struct needs a stub here too; left out, it would silently be null.
const PsxOverlayHooks kNeutral = {
    .interp_dispatch = nothing_runs,
    .interp_irq_ambient_resync_after_restore = nothing,
    .interp_ld_delay_discard = nothing,
    .ls_read_hook = value_as_read,
    .ls_write_hook = no_write,
    .ls_shadow_record_unreplayable = nothing,
    .ls_note_exception_entry = nothing,
    .ds_note_read = no_range,
    .ds_note_write = no_range,
    .ds_note_dma_write = nothing,
    .ds_note_thread_switch = nothing,
    .overlay_capture_before_dma = no_range,
    .overlay_capture_on_dma = no_capture,
    .overlay_loader_note_code_write = nothing,
    .overlay_loader_active_write_check = no_range,
    .overlay_loader_resync_validation_after_restore = nothing,
    .overlay_loader_shadow_escape_fixup = no_fixup,
    .overlay_loader_shadow_scheduler_escape_fixup = nothing,
    .overlay_loader_shadow_native_thread_switch_bail = no_bail,
};

} // namespace

extern "C" {

const PsxOverlayHooks* g_psx_overlay = &kNeutral;

// Only the pointer is kept, so the row must stay alive while it is installed.
void psx_overlay_hooks_set(const PsxOverlayHooks* hooks) { g_psx_overlay = hooks ? hooks : &kNeutral; }
void psx_overlay_hooks_reset(void) { g_psx_overlay = &kNeutral; }
// The row is const: copy it, replace entries in the copy and install that.
const PsxOverlayHooks* psx_overlay_hooks_neutral(void) { return &kNeutral; }

} // extern "C"
