/* The clock's device rows: each timed unit registers what the clock asks of
   it (when its next event is due, when it next raises an interrupt, when the
   guest could next observe one) and how to advance it. The clock serves the
   registered rows in the order of their positions, lowest first, and knows
   nothing else about them; core/service_order.h gives every unit its
   position. Plain C. */
#ifndef PSX_CORE_CLOCK_ROWS_H
#define PSX_CORE_CLOCK_ROWS_H

#include <stdint.h>

#include "psx_guest_clock.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_CLOCK_MAX_ROWS 8u

typedef struct PsxClockRow {
    const char* name;
    /* Cycles until the next event the advance must reach on a single-cycle
       step (every interrupt line counts, enabled or not, and internal
       progress events too); PSX_NO_EVENT when none. Null: none. */
    uint32_t (*cycles_to_event)(void);
    /* Cycles until the unit raises one of the interrupts in irq_mask. Null:
       it raises none. */
    uint32_t (*cycles_to_irq)(uint32_t irq_mask);
    /* Cycles until something the guest can observe with irq_mask enabled
       (how far idle skipping may jump). Null: cycles_to_irq. */
    uint32_t (*cycles_to_observable)(uint32_t irq_mask);
    /* Brings the unit forward by cycles. Null: nothing to do. */
    void (*advance)(uint32_t cycles);
} PsxClockRow;

/* Puts row at position (below PSX_CLOCK_MAX_ROWS), replacing what was there;
   null empties the position. 0 for a position out of range. */
int psx_clock_set_row(uint32_t position, const PsxClockRow* row);
/* The row at position, or null. */
const PsxClockRow* psx_clock_row(uint32_t position);
/* Empties every position. */
void psx_clock_reset_rows(void);

/* Every position's row with its missing entries filled in (an empty position
   answers "none" and does nothing), so the clock's own loops walk all
   positions without a test, one call site per position. Read only. */
extern PsxClockRow g_psx_clock_filled[PSX_CLOCK_MAX_ROWS];

/* The nearest event and the advance over every position, inline for the
   clock's hot path (the deadline is recomputed at every device register
   access). */
static inline uint32_t psx_clock_rows_next_event(void)
{
    uint32_t d = PSX_NO_EVENT;
#pragma GCC unroll 8
    for (uint32_t i = 0; i < PSX_CLOCK_MAX_ROWS; i++) {
        const uint32_t e = g_psx_clock_filled[i].cycles_to_event();
        d = e < d ? e : d;
    }
    return d;
}

static inline void psx_clock_rows_advance(uint32_t cycles)
{
#pragma GCC unroll 8
    for (uint32_t i = 0; i < PSX_CLOCK_MAX_ROWS; i++)
        g_psx_clock_filled[i].advance(cycles);
}

/* The queries over every registered row: the nearest answer. */
uint32_t psx_clock_cycles_to_event(void);
/* Advances every row by cycles, in position order. */
void psx_clock_advance(uint32_t cycles);
uint32_t psx_clock_cycles_to_irq(uint32_t irq_mask);
uint32_t psx_clock_cycles_to_observable(uint32_t irq_mask);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_CLOCK_ROWS_H */
