// The save state's section rows: one position per section, in the order of
// a state on disk.
#include "core/state_sections.h"

#include <stdio.h>

namespace {

// Rows are kept as pointers, not copies, so each must outlive its registration; static storage
// starts every position null, meaning empty.
const PsxStateSection* s_rows[PSX_STATE_MAX_SECTIONS];

} // namespace

extern "C" {

int psx_state_set_section(uint32_t position, const PsxStateSection* row)
{
    if (position >= PSX_STATE_MAX_SECTIONS)
        return 0;
    s_rows[position] = row;
    return 1;
}

const PsxStateSection* psx_state_section_at(uint32_t position)
{
    return position < PSX_STATE_MAX_SECTIONS ? s_rows[position] : nullptr;
}

const PsxStateSection* psx_state_section_of(uint32_t id)
{
    // Empty positions are skipped; if two rows share an id, the one at the lower position wins.
    for (const PsxStateSection* row : s_rows)
        if (row && row->id == id)
            return row;
    return nullptr;
}

void psx_state_reset_sections(void)
{
    // The loop variable is a reference, so this clears the table's own entries.
    for (const PsxStateSection*& row : s_rows)
        row = nullptr;
}

int psx_state_field_within(const char* name, uint64_t value, uint64_t max, char* why, size_t why_size)
{
    if (value <= max)
        return 1;
    // The message is optional and cut to fit why_size; the verdict is 0 either way.
    if (why && why_size)
        snprintf(why, why_size, "field %s is %llu, above its limit %llu", name, (unsigned long long)value,
                 (unsigned long long)max);
    return 0;
}

} // extern "C"
