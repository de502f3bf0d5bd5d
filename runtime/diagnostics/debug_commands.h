// The inspection server's command index: constant tables of {name,
// handler} rows, each ending with a row whose name is null. The diagnostics'
// own table is always there; the areas above (save states, textures, mods,
// the host) register theirs when they install, since the diagnostics cannot
// name their handlers.
#pragma once

#include <stddef.h>

extern "C" {

typedef void (*DebugCommandHandler)(int id, const char *request);
typedef struct DebugCommandRow {
    const char *name;
    DebugCommandHandler handler;
} DebugCommandRow;

// Adds a table (kept by pointer; registering one twice adds it once).
// 0 when every slot is taken.
int debug_commands_register(const DebugCommandRow *table);
// Drops a registered table; the diagnostics' own stays.
void debug_commands_unregister(const DebugCommandRow *table);
// The handler of the first row named name, searching the diagnostics' table
// first, then the registered ones in order; null when none has it.
DebugCommandHandler debug_commands_find(const char *name);
// The tables in search order: 0 is the diagnostics' own; null past the end.
const DebugCommandRow *debug_commands_table(size_t index);

// The diagnostics' own rows (the core, frame history and guest memory
// commands).
extern const DebugCommandRow g_debug_diag_commands[];

}  // extern "C"
