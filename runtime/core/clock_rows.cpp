// The clock's registered rows and the queries over them. The filled
// positions are kept packed in position order, so the service loop walks
// only rows that exist.
#include "core/clock_rows.h"

#include "psx_guest_clock.h"

namespace {

const PsxClockRow* s_position[PSX_CLOCK_MAX_ROWS];
const PsxClockRow* s_rows[PSX_CLOCK_MAX_ROWS];
uint32_t s_row_count;

void pack_rows()
{
    s_row_count = 0;
    for (uint32_t i = 0; i < PSX_CLOCK_MAX_ROWS; i++)
        if (s_position[i])
            s_rows[s_row_count++] = s_position[i];
}

inline uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

} // namespace

extern "C" {

int psx_clock_set_row(uint32_t position, const PsxClockRow* row)
{
    if (position >= PSX_CLOCK_MAX_ROWS)
        return 0;
    s_position[position] = row;
    pack_rows();
    return 1;
}

const PsxClockRow* psx_clock_row(uint32_t position)
{
    return position < PSX_CLOCK_MAX_ROWS ? s_position[position] : nullptr;
}

void psx_clock_reset_rows(void)
{
    for (const PsxClockRow*& r : s_position)
        r = nullptr;
    pack_rows();
}

uint32_t psx_clock_cycles_to_event(void)
{
    uint32_t d = PSX_NO_EVENT;
    for (uint32_t i = 0; i < s_row_count; i++)
        if (s_rows[i]->cycles_to_event)
            d = min_u32(d, s_rows[i]->cycles_to_event());
    return d;
}

void psx_clock_advance(uint32_t cycles)
{
    for (uint32_t i = 0; i < s_row_count; i++)
        if (s_rows[i]->advance)
            s_rows[i]->advance(cycles);
}

uint32_t psx_clock_cycles_to_irq(uint32_t irq_mask)
{
    uint32_t d = PSX_NO_EVENT;
    for (uint32_t i = 0; i < s_row_count; i++)
        if (s_rows[i]->cycles_to_irq)
            d = min_u32(d, s_rows[i]->cycles_to_irq(irq_mask));
    return d;
}

uint32_t psx_clock_cycles_to_observable(uint32_t irq_mask)
{
    uint32_t d = PSX_NO_EVENT;
    for (uint32_t i = 0; i < s_row_count; i++) {
        const PsxClockRow* r = s_rows[i];
        if (r->cycles_to_observable)
            d = min_u32(d, r->cycles_to_observable(irq_mask));
        else if (r->cycles_to_irq)
            d = min_u32(d, r->cycles_to_irq(irq_mask));
    }
    return d;
}

} // extern "C"
