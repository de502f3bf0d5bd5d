/* What the machine core asks of the interpreter and the overlay side: the
   fallback dispatcher for code without a static translation, the lock-step
   checker's bus hooks, the data-shard notes, the overlay capture of DMA'd
   code and the overlay loader's watches and shadow-run fix-ups. The overlay
   area installs its row; the neutral row is a machine without an
   interpreter: nothing can run such code, the hooks see nothing and change
   nothing. Plain C. */
#ifndef PSX_CORE_OVERLAY_HOOKS_H
#define PSX_CORE_OVERLAY_HOOKS_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A complete row: every entry set. The meaning of each entry is that of the
   overlay function of the same name. */
typedef struct PsxOverlayHooks {
    /* 1: the target ran (cpu->pc = next PC); 0: nothing can run it. */
    int32_t (*interp_dispatch)(CPUState* cpu, uint32_t target, uint32_t stop);
    void (*interp_irq_ambient_resync_after_restore)(void);
    void (*interp_ld_delay_discard)(void);
    /* lock-step checker (the bus calls these only while g_ls_mode is set) */
    uint32_t (*ls_read_hook)(uint32_t address, uint32_t width, uint32_t value);
    void (*ls_write_hook)(uint32_t address, uint32_t width, uint32_t value);
    void (*ls_shadow_record_unreplayable)(void);
    void (*ls_note_exception_entry)(void);
    /* data shards (only while g_ds_recording is set) */
    void (*ds_note_read)(uint32_t address, uint32_t bytes);
    void (*ds_note_write)(uint32_t address, uint32_t bytes);
    void (*ds_note_dma_write)(void);
    void (*ds_note_thread_switch)(void);
    /* overlay capture and loader */
    void (*overlay_capture_before_dma)(uint32_t address, uint32_t bytes);
    void (*overlay_capture_on_dma)(uint32_t address, uint32_t bytes, const void* host_bytes);
    void (*overlay_loader_note_code_write)(void);
    void (*overlay_loader_active_write_check)(uint32_t address, uint32_t width);
    void (*overlay_loader_resync_validation_after_restore)(void);
    void (*overlay_loader_shadow_escape_fixup)(uint64_t epoch, int32_t value);
    void (*overlay_loader_shadow_scheduler_escape_fixup)(void);
    int32_t (*overlay_loader_shadow_native_thread_switch_bail)(void);
} PsxOverlayHooks;

/* Never null. */
extern const PsxOverlayHooks* g_psx_overlay;
/* Installs a complete row; null puts the neutral row back. */
void psx_overlay_hooks_set(const PsxOverlayHooks* hooks);
void psx_overlay_hooks_reset(void);
/* The neutral row, to start a partial row from. */
const PsxOverlayHooks* psx_overlay_hooks_neutral(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_OVERLAY_HOOKS_H */
