// Fixture of the clock and timing tests: fake devices idle, the clock reset
// for boot, every switch of the charging rules at its default.
#pragma once
#include <gtest/gtest.h>

#include "support/fresh_process.h"
#include <stdlib.h>

#include "clock_fake_irq.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"

inline void set_due(fake::Device& d, uint32_t in)
{
    d.due = in == 0xFFFFFFFFu ? UINT64_MAX : d.now + in;
}

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        fake::vblank = fake::Device{"irq"};
        fake::spu_to_next = 0xFFFFFFFFu;
        fake::install_irq_rows();
        g_psx_gcs_recip_q16 = 0x10000u;
        g_psx_gcs_frac = 0;
        g_psx_gcs_batch = 0;
        g_event_step_conservative = 0;
        g_ls_replay_active = 0;
        g_ls_mode = 0;
        g_ds_recording = 0;
        g_psx_guest_time_frozen = 0;
        g_psx_render_pass_active = 0;
        psx_cycle_sample_hook = nullptr;
        psx_cycle_sample_period = 0;
        psx_cycles_reset_for_boot();
    }
};

