// The clock's registered rows and the queries over them. Each position is
// kept as a copy with its missing entries filled in, so the loops never test
// an entry; they are unrolled so that every position has its own call site,
// which the branch predictor learns (one shared indirect call site over six
// targets costs a misprediction per row at every deadline recompute).
#include "core/clock_rows.h"

#include "psx_guest_clock.h"

namespace {

const PsxClockRow* s_position[PSX_CLOCK_MAX_ROWS];

uint32_t no_event() { return PSX_NO_EVENT; }
uint32_t no_irq(uint32_t) { return PSX_NO_EVENT; }
void no_advance(uint32_t) {}

PsxClockRow filled(const PsxClockRow& r)
{
    PsxClockRow f = r;
    if (!f.cycles_to_event)
        f.cycles_to_event = no_event;
    if (!f.cycles_to_observable)
        f.cycles_to_observable = f.cycles_to_irq ? f.cycles_to_irq : no_irq;
    if (!f.cycles_to_irq)
        f.cycles_to_irq = no_irq;
    if (!f.advance)
        f.advance = no_advance;
    return f;
}

constexpr PsxClockRow kEmptyRow = {"", nullptr, nullptr, nullptr, nullptr};
constexpr PsxClockRow kNeutralRow = {"", no_event, no_irq, no_irq, no_advance};

} // namespace

// Constant-initialised, so the clock can run before any unit registers.
extern "C" {
PsxClockRow g_psx_clock_filled[PSX_CLOCK_MAX_ROWS] = {kNeutralRow, kNeutralRow, kNeutralRow, kNeutralRow,
                                                      kNeutralRow, kNeutralRow, kNeutralRow, kNeutralRow};
}

namespace {

void fill_rows()
{
    for (uint32_t i = 0; i < PSX_CLOCK_MAX_ROWS; i++)
        g_psx_clock_filled[i] = filled(s_position[i] ? *s_position[i] : kEmptyRow);
}

inline uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

} // namespace

extern "C" {

int psx_clock_set_row(uint32_t position, const PsxClockRow* row)
{
    if (position >= PSX_CLOCK_MAX_ROWS)
        return 0;
    s_position[position] = row;
    fill_rows();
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
    fill_rows();
}

uint32_t psx_clock_cycles_to_event(void) { return psx_clock_rows_next_event(); }

void psx_clock_advance(uint32_t cycles) { psx_clock_rows_advance(cycles); }

uint32_t psx_clock_cycles_to_irq(uint32_t irq_mask)
{
    uint32_t d = PSX_NO_EVENT;
    #pragma GCC unroll 8
    for (uint32_t i = 0; i < PSX_CLOCK_MAX_ROWS; i++)
        d = min_u32(d, g_psx_clock_filled[i].cycles_to_irq(irq_mask));
    return d;
}

uint32_t psx_clock_cycles_to_observable(uint32_t irq_mask)
{
    uint32_t d = PSX_NO_EVENT;
    #pragma GCC unroll 8
    for (uint32_t i = 0; i < PSX_CLOCK_MAX_ROWS; i++)
        d = min_u32(d, g_psx_clock_filled[i].cycles_to_observable(irq_mask));
    return d;
}

} // extern "C"
