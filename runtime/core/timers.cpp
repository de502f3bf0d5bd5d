// Root counters 0-2: counting on their clock sources, target/overflow
// interrupts on lines 4-6, the register interface and the snapshot.
#include "core/timers.h"

#include <string.h>

#include "core/clock_rows.h"
#include "core/device_deps.h"
#include "core/service_order.h"
#include "psx_memory.h"

namespace {

uint64_t g_timer_irq_fired[3]; // interrupts raised, by timer

enum : uint32_t {
    MODE_RESET_AT_TARGET = 1u << 3,
    MODE_IRQ_TARGET = 1u << 4,
    MODE_IRQ_OVERFLOW = 1u << 5,
    MODE_REPEAT = 1u << 6,
    MODE_TOGGLE = 1u << 7,
    MODE_IRQ_IDLE = 1u << 10,  // interrupt request, active low
    MODE_REACHED_TARGET = 1u << 11,
    MODE_REACHED_OVERFLOW = 1u << 12,
};

struct Timer {
    uint16_t counter;
    uint32_t mode;
    uint16_t target;
    uint32_t toggle;
};

Timer timers[3];
uint32_t timer_frac[3];

// A mode write over the bus lands on the counter at the end of the I/O
// write, and a load samples the count at the start of its access, while our
// loads charge their wait first: the reset counter holds this many CPU
// cycles before it runs, so a read after other bus traffic shows the cycles
// since the console's reset. The device access right after the write (a
// load behind it, other instructions between) overlaps the write on the
// console and samples one cycle before our clock: 0 for the next load and
// one NOP later, 1 two NOPs later, code cached.
constexpr uint32_t kModeWriteHold = 6;
uint32_t timer_hold[3];
uint64_t timer_mode_access[3]; // the bus's access count at the last mode write
const uint32_t timer_irq[3] = {4, 5, 6};

// CPU cycles per tick of the counter's current source (1 = system clock).
inline __attribute__((always_inline)) uint32_t timer_divider(int i) {
    const uint32_t src = (timers[i].mode >> 8) & 3;
    switch (i) {
    case 0: return (src & 1) ? 5 : 1;
    case 1: return (src & 1) ? (g_psx_hblank_cycles ? g_psx_hblank_cycles : 1) : 1;
    default: return (src & 2) ? 8 : 1;
    }
}

uint32_t ticks_to_target(const Timer& t) {
    uint32_t d = (uint32_t)(uint16_t)(t.target - t.counter);
    return d ? d : 65536u;
}

void timer_fire_irq(int i) {
    Timer& t = timers[i];
    g_timer_irq_fired[i]++;
    if (t.mode & MODE_TOGGLE) {
        t.toggle ^= 1;
        if (t.toggle) {
            t.mode &= ~MODE_IRQ_IDLE;
            psx_irq_raise(timer_irq[i], 24 + i);
        } else {
            t.mode |= MODE_IRQ_IDLE;
        }
    } else {
        t.mode &= ~MODE_IRQ_IDLE;
        psx_irq_raise(timer_irq[i], 24 + i);
        t.mode |= MODE_IRQ_IDLE;
    }
    if (!(t.mode & MODE_REPEAT)) t.mode &= ~(MODE_IRQ_TARGET | MODE_IRQ_OVERFLOW);
    g_psx_diag->event_ring_record_aux(10, 24 + i, t.counter);
}

// Apply ticks in steps that each end at the target, the wrap or the budget,
// so no target or overflow is ever stepped over.
void timer_advance_counts(int i, uint64_t ticks) {
    Timer& t = timers[i];
    while (ticks) {
        const uint32_t to_target = ticks_to_target(t);
        const uint32_t to_wrap = 65536u - t.counter;
        uint64_t step = to_target < to_wrap ? to_target : to_wrap;
        if (ticks < step) step = ticks;
        const bool at_target = step == to_target;
        const bool wrapped = step == to_wrap;
        const uint32_t irq_target = t.mode & MODE_IRQ_TARGET;
        t.counter = (uint16_t)(t.counter + step);
        ticks -= step;
        if (at_target) {
            t.mode |= MODE_REACHED_TARGET;
            if (irq_target) timer_fire_irq(i);
            if (t.mode & MODE_RESET_AT_TARGET) t.counter = 0;
        }
        if (wrapped) {
            t.mode |= MODE_REACHED_OVERFLOW;
            if (t.mode & MODE_IRQ_OVERFLOW) timer_fire_irq(i);
        }
    }
}

int timer_index(uint32_t address, uint32_t* reg) {
    const uint32_t off = (address & 0x1FFFFFFFu) - 0x1F801100u;
    if (off >= 48) return -1;
    *reg = off & 0xF;
    return (int)(off / 16);
}

uint32_t cycles_to_any_irq() { return timers_cycles_to_irq(0xFFFFFFFFu); }

const PsxClockRow kClockRow = {"timers", cycles_to_any_irq, timers_cycles_to_irq, nullptr, timers_advance};

} // namespace

void timers_init(void) {
    memset(timers, 0, sizeof timers);
    memset(timer_frac, 0, sizeof timer_frac);
    memset(timer_hold, 0, sizeof timer_hold);
    memset(timer_mode_access, 0xFF, sizeof timer_mode_access);
    timers_install();
}

void timers_install(void) { psx_clock_set_row(PSX_SERVICE_TIMERS, &kClockRow); }

void timers_advance(uint32_t cycles) {
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        uint32_t run = cycles;
        if (__builtin_expect(timer_hold[i] != 0, 0)) {
            const uint32_t h = timer_hold[i] < run ? timer_hold[i] : run;
            timer_hold[i] -= h;
            run -= h;
        }
        const uint32_t div = timer_divider(i);
        uint32_t ticks = run;
        if (div > 1) {
            // Most advances (one each device service) are shorter than a
            // tick of a divided source, a line for counter 1: those only
            // gather the remainder, without a division.
            const uint64_t total = (uint64_t)timer_frac[i] + run;
            if (total < div) {
                timer_frac[i] = (uint32_t)total;
                continue;
            }
            if (__builtin_expect(total > 0xFFFFFFFFu, 0)) {
                timer_frac[i] = (uint32_t)(total % div);
                timer_advance_counts(i, total / div);
                continue;
            }
            ticks = (uint32_t)total / div;
            timer_frac[i] = (uint32_t)total % div;
        }
        // most advances end short of the target and the wrap: the loop's
        // first step alone, without its call
        Timer& t = timers[i];
        if (ticks < ticks_to_target(t) && ticks < 65536u - t.counter)
            t.counter = (uint16_t)(t.counter + ticks);
        else
            timer_advance_counts(i, ticks);
    }
}

uint32_t timers_cycles_to_irq(uint32_t irq_mask) {
    uint64_t best = 0xFFFFFFFFu;
    for (int i = 0; i < 3; ++i) {
        const Timer& t = timers[i];
        if (!(irq_mask & (1u << timer_irq[i]))) continue;
        if (!(t.mode & (MODE_IRQ_TARGET | MODE_IRQ_OVERFLOW))) continue;
        const uint32_t to_wrap = 65536u - t.counter;
        uint32_t ticks = to_wrap;
        if (t.mode & MODE_IRQ_TARGET) {
            ticks = ticks_to_target(t);
            if ((t.mode & MODE_IRQ_OVERFLOW) && to_wrap < ticks) ticks = to_wrap;
        }
        const uint32_t div = timer_divider(i);
        const uint64_t need = (uint64_t)ticks * div;
        const uint64_t cycles =
            (need > (div > 1 ? timer_frac[i] : 0) ? need - (div > 1 ? timer_frac[i] : 0) : 0) + timer_hold[i];
        if (cycles < best) best = cycles;
    }
    return (uint32_t)best;
}

uint32_t timers_read(uint32_t address) {
    uint32_t reg;
    const int i = timer_index(address, &reg);
    if (i < 0) return 0;
    Timer& t = timers[i];
    switch (reg) {
    case 0: return t.counter;
    case 4: {
        const uint32_t v = t.mode;
        t.mode &= ~(MODE_REACHED_TARGET | MODE_REACHED_OVERFLOW);
        return v;
    }
    case 8: return t.target;
    default: return 0;
    }
}

void timers_write(uint32_t address, uint32_t value) {
    uint32_t reg;
    const int i = timer_index(address, &reg);
    if (i < 0) return;
    Timer& t = timers[i];
    switch (reg) {
    case 0: t.counter = (uint16_t)value; break;
    case 4:
        t.mode = (value & 0x3FFu) | MODE_IRQ_IDLE;
        t.counter = 0;
        timer_frac[i] = 0;
        t.toggle = 0;
        g_psx_diag->event_ring_record_aux(9, 24 + i, t.target);
        break;
    case 8: t.target = (uint16_t)value; break;
    default: return;
    }
    // The clock computed its deadline before this write; a new count, mode or
    // target can bring the next interrupt closer. 0 makes the next charge
    // service the devices and take the new answer.
    psx_next_service_cycle = 0;
    g_psx_cycle_fast_limit = 0;
}

void timers_bus_write(uint32_t address, uint32_t value) {
    timers_write(address, value);
    uint32_t reg;
    const int i = timer_index(address, &reg);
    if (i >= 0 && reg == 4) {
        timer_hold[i] = kModeWriteHold;
        timer_mode_access[i] = g_mmio_access_count;
    }
}

uint32_t timers_bus_read(uint32_t address) {
    const uint32_t v = timers_read(address);
    uint32_t reg;
    const int i = timer_index(address, &reg);
    if (i >= 0 && reg == 0 && v > 0 && timer_hold[i] == 0 && timer_divider(i) == 1 &&
        g_mmio_access_count == timer_mode_access[i] + 1)
        return v - 1;
    return v;
}

void timers_get_snapshot(uint16_t counters[3], uint32_t modes[3], uint16_t targets[3],
                         uint32_t toggles[3], uint32_t fracs[3]) {
    for (int i = 0; i < 3; ++i) {
        counters[i] = timers[i].counter;
        modes[i] = timers[i].mode;
        targets[i] = timers[i].target;
        toggles[i] = timers[i].toggle;
        fracs[i] = timer_frac[i];
    }
}

void timers_set_snapshot(const uint16_t counters[3], const uint32_t modes[3],
                         const uint16_t targets[3], const uint32_t toggles[3],
                         const uint32_t fracs[3]) {
    for (int i = 0; i < 3; ++i) {
        timers[i].counter = counters[i];
        timers[i].mode = modes[i];
        timers[i].target = targets[i];
        timers[i].toggle = toggles[i];
        timer_frac[i] = fracs[i];
        timer_hold[i] = 0; // a restored counter runs at once
        timer_mode_access[i] = ~(uint64_t)0;
    }
}

int timers_snapshot_valid(const uint32_t modes[3], const uint32_t toggles[3]) {
    for (int i = 0; i < 3; ++i)
        if (modes[i] > 0x1FFFu || toggles[i] > 1) return 0;
    return 1;
}

void timers_get_debug(uint32_t index, uint16_t* counter, uint16_t* target, uint32_t* mode,
                      uint64_t* irq_count) {
    if (index > 2) return;
    if (counter) *counter = timers[index].counter;
    if (target) *target = timers[index].target;
    if (mode) *mode = timers[index].mode;
    if (irq_count) *irq_count = g_timer_irq_fired[index];
}

void timers_tick(uint32_t n) {
    timer_advance_counts(0, n);
    if (timers[1].mode & (1u << 8))
        timer_advance_counts(1, g_psx_lines_per_frame);
    else
        timer_advance_counts(1, n);
    timer_advance_counts(2, (timers[2].mode & (1u << 9)) ? n / 8 : n);
}
