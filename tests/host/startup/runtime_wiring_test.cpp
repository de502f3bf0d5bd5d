// The rows every area installs once the runtime is wired: the clock serves
// the real timed units in the machine's fixed order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock_rows.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/timers.h"
#include "host/startup/psx_runtime.h"

namespace {

TEST(RuntimeWiring, ClockServesTheUnitsInTheFixedOrder)
{
    psx_clock_reset_rows();
    psx_runtime_install();
    interrupts_init();
    dma_init();
    timers_init();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < PSX_CLOCK_MAX_ROWS; i++)
        if (const PsxClockRow* r = psx_clock_row(i))
            names.push_back(r->name);
    EXPECT_EQ(names, (std::vector<std::string>{"sio", "cdrom", "dma", "timers", "interrupts", "spu_samples"}));
}

} // namespace
