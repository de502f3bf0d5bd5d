// The overlay area's row in the core: the fallback dispatcher, the
// lock-step checker, data shards, the overlay capture and loader; and the
// loader's row in the interpreter.
#include "overlay/overlay_install.h"

#include "core/overlay_hooks.h"
#include "interp/interp_overlay_hooks.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_services.h"

namespace {

// Connects the overlay code to the core and the interpreter through two constant tables of
// function pointers, which overlay_install hands over. The core calls its table for dispatch,
// memory tracking, capture and loader events, and the interpreter uses the other for native calls
// and register logging. This function exists because the interpreter's table needs a callable,
// while the active state is a plain field.
int32_t loader_active(void) { return g_overlay_id.active; }

// The table has static storage, so the pointer given to the interpreter stays valid for the life
// of the program.
const PsxInterpOverlayHooks kInterpRow = {
    .overlay_loader_active = loader_active,
    .overlay_loader_dispatch = overlay_loader_dispatch,
    .overlay_loader_call_native = overlay_loader_call_native,
    .overlay_loader_is_candidate = overlay_loader_is_candidate,
    .overlay_fp_enabled = overlay_fp_enabled,
    .overlay_regs_snap = overlay_regs_snap,
    .overlay_fp_log = overlay_fp_log,
    .psx_overlay_resident_crc_at = psx_overlay_resident_crc_at,
};

// Entries are bound by name, so each function must match its member's signature; a member left out
// would be null.
const PsxOverlayHooks kRow = {
    .interp_dispatch = interp_dispatch,
    .interp_irq_ambient_resync_after_restore = interp_irq_ambient_resync_after_restore,
    .interp_ld_delay_discard = interp_ld_delay_discard,
    .ls_read_hook = ls_read_hook,
    .ls_write_hook = ls_write_hook,
    .ls_shadow_record_unreplayable = ls_shadow_record_unreplayable,
    .ls_note_exception_entry = ls_note_exception_entry,
    .ds_note_read = ds_note_read,
    .ds_note_write = ds_note_write,
    .ds_note_dma_write = ds_note_dma_write,
    .ds_note_thread_switch = ds_note_thread_switch,
    .overlay_capture_before_dma = overlay_capture_before_dma,
    .overlay_capture_on_dma = overlay_capture_on_dma,
    .overlay_loader_note_code_write = overlay_loader_note_code_write,
    .overlay_loader_active_write_check = overlay_loader_active_write_check,
    .overlay_loader_resync_validation_after_restore = overlay_loader_resync_validation_after_restore,
    .overlay_loader_shadow_escape_fixup = overlay_loader_shadow_escape_fixup,
    .overlay_loader_shadow_scheduler_escape_fixup = overlay_loader_shadow_scheduler_escape_fixup,
    .overlay_loader_shadow_native_thread_switch_bail = overlay_loader_shadow_native_thread_switch_bail,
};

} // namespace

extern "C" void overlay_install(void)
{
    // Only addresses are passed here, so installing neither activates the loader nor loads a
    // module.
    psx_overlay_hooks_set(&kRow);
    psx_interp_overlay_hooks_set(&kInterpRow);
}
