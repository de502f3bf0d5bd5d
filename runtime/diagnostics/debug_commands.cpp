// The command index: the diagnostics' table and the tables registered by
// the areas above. Registration happens at install on the emulation
// thread, before the server can run a command, so lookups take no lock.
#include "diagnostics/debug_commands.h"

#include <string.h>

namespace {

constexpr size_t kSlots = 16;
const DebugCommandRow *s_tables[kSlots];

}  // namespace

extern "C" {

int debug_commands_register(const DebugCommandRow *table)
{
    if (!table || table == g_debug_diag_commands) return 1;
    for (const DebugCommandRow *t : s_tables)
        if (t == table) return 1;
    for (const DebugCommandRow *&t : s_tables)
        if (!t) {
            t = table;
            return 1;
        }
    return 0;
}

void debug_commands_unregister(const DebugCommandRow *table)
{
    for (size_t i = 0; i < kSlots; i++)
        if (s_tables[i] == table) {
            memmove(&s_tables[i], &s_tables[i + 1], (kSlots - i - 1) * sizeof s_tables[0]);
            s_tables[kSlots - 1] = nullptr;
            return;
        }
}

const DebugCommandRow *debug_commands_table(size_t index)
{
    if (index == 0) return g_debug_diag_commands;
    return index <= kSlots ? s_tables[index - 1] : nullptr;
}

DebugCommandHandler debug_commands_find(const char *name)
{
    if (!name) return nullptr;
    for (size_t i = 0;; i++) {
        const DebugCommandRow *t = debug_commands_table(i);
        if (!t) return nullptr;
        for (; t->name; t++)
            if (strcmp(t->name, name) == 0) return t->handler;
    }
}

}  // extern "C"
