// The render-pass side of the mod arenas: while a render pass re-runs guest
// code every store is routed here; arena pages are journaled before their
// first change so the pass can be rolled back exactly.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every guest and host store during a render pass (width 1, 2 or 4). */
void render_pass_store(uint32_t address, uint32_t value, uint32_t width);
/* Undoes every arena change of the pass. */
void render_pass_mod_arenas_rollback(void);
/* 64-bit FNV-1a over the used bytes of both arenas. */
uint64_t render_pass_mod_arenas_hash(void);
/* Journals every used page of both arenas; 0 when the journal cannot grow. */
int render_pass_journal_all_used_pages(void);
/* Entries in the current pass's journal. */
uint32_t render_pass_journal_entries(void);

extern uint64_t g_render_pass_mod_pages;
extern uint64_t g_render_pass_dropped_writes[6];

#ifdef __cplusplus
}
#endif
