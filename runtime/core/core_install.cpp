// Installs the core's own clock rows and save-state sections.
#include "core/core_install.h"

#include "core/core_state_rows.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/timers.h"

extern "C" void psx_core_install(void)
{
    dma_install();
    timers_install();
    interrupts_install();
    core_state_rows_install();
}
