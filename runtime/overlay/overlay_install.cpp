// The overlay area's row in the core: the fallback dispatcher, the
// lock-step checker, data shards, the overlay capture and loader.
#include "overlay/overlay_install.h"

#include "core/overlay_hooks.h"
#include "overlay/overlay_services.h"

namespace {

const PsxOverlayHooks kRow = {
    .dirty_ram_dispatch = dirty_ram_dispatch,
    .dirty_ram_irq_ambient_resync_after_restore = dirty_ram_irq_ambient_resync_after_restore,
    .dirty_ram_ld_delay_discard = dirty_ram_ld_delay_discard,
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

extern "C" void overlay_install(void) { psx_overlay_hooks_set(&kRow); }
