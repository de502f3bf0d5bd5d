// Run-time text translation: start-up and the settings choose the language
// and load the tables of the "translations" folder; while a table applies
// (or capture is on) the function-entry trace hands every guest call to
// text_xlate_on_dispatch and the GPU every CPU-to-VRAM upload to
// text_xlate_vram_upload. text_xlate_debug_json serves the inspection views.
#pragma once
#include <cstdint>

#include "psx_cpu_state.h"

// Once at start-up: base folder (UTF-8; tables in its "translations"
// folder) and the configured language; PSX_LANG wins when non-empty.
void text_xlate_init(const char *base_folder, const char *language);
// A later language choice; reloads only when the code changes.
void text_xlate_set_language(const char *language);

// Every guest call while the hook is in place: argument registers pointing
// at a translated record are pointed at the translation.
void text_xlate_on_dispatch(CPUState *cpu, uint32_t pc);
// After each CPU-to-VRAM upload of the rectangle.
void text_xlate_vram_upload(int x, int y, int w, int h);

// One JSON value of a view ("stats" for null, "reload", "vpatch", "glyph",
// "todo", else the whole capture store) into buf; returns the characters
// produced as snprintf counts them, 0 for no buffer.
int text_xlate_debug_json(const char *what, char *buf, int size);

// Back to the start-up state: language "en", no folder, no tables, capture
// off and emptied, counters at 0, hooks removed.
void text_xlate_reset(void);
