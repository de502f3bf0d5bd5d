// Rewind on a running translated program: a snapshot every frame, the
// browser picking one a few frames back, the load at the next safe point
// leaving the machine exactly as captured, and the rest of the run ending as
// a run that never rewound.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "cg_harness.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio.h"
#include "devices/spu/spu.h"
#include "gpu/gpu_core.h"
#include "state/boot_state.h"
#include "state/psx_rewind.h"
#include "state/savestate.h"
#include "state/state_neighbours.h"
#include "state_test_util.h"
#include "support/switches.h"

using namespace statetest;

namespace {

constexpr uint32_t kBios = 0xB105u;
constexpr uint32_t kEntry = 0x80010000u;

CPUState g_ctx;
uint32_t g_vblanks;
int g_rewind_at; // VBlank at which the browser picks 5 snapshots back; 0 never
uint32_t g_picked_tick;
std::vector<uint8_t> g_after_load, g_captured;
std::vector<std::string> g_osd;
std::vector<uint32_t> g_panel;

void on_vblank()
{
    ++g_vblanks;
    psx_rewind_note_frame();
    if ((int)g_vblanks != g_rewind_at)
        return;
    ASSERT_EQ(psx_rewind_toggle(), 1);
    psx_rewind_move(-5);
    PsxRewindInfo info{};
    psx_rewind_get_info(&info);
    g_picked_tick = psx_rewind_tick_at(info.selection);
    uint64_t size = 0;
    const uint8_t* blob = psx_rewind_snapshot(g_picked_tick, &size);
    ASSERT_NE(blob, nullptr);
    g_captured.assign(blob, blob + size);
    // the strip as the presenters would show it, fully slid in
    psx_rewind_present_tick(1);
    psx_rewind_present_tick(1000);
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(psx_rewind_overlay_image(&px, &w, &h), 1);
    g_panel.assign(px, px + w * h);
    ASSERT_EQ(psx_rewind_accept(), 1);
}

PsxStateNeighbours row()
{
    PsxStateNeighbours r = *psx_state_neighbours_neutral();
    r.osd_push = [](const char* text, int) { g_osd.push_back(text); };
    // the loaded machine, saved raw before the guest resumes
    r.savestate_loaded = [] {
        uint8_t* data = nullptr;
        size_t len = 0;
        ASSERT_EQ(boot_state_save_buffer_raw(&g_ctx, kBios, kEntry, &data, &len), 1);
        g_after_load.assign(data, data + len);
        free(data);
    };
    return r;
}
PsxStateNeighbours g_row = row();

struct End {
    uint32_t frames, sum;
    std::vector<uint8_t> blob;
    PsxRewindInfo info;
};

End run(int rewind_at)
{
    load_guest(g_ctx, STATE_MACHINE_EXE, on_vblank);
    psx_rewind_reset();
    psx_state_neighbours_set(&g_row);
    psxtest::set_switch("PSX_REWIND", "1");
    psxtest::set_switch("PSX_REWIND_INTERVAL", "1");
    psx_rewind_configure(kBios, kEntry);
    g_vblanks = 0;
    g_rewind_at = rewind_at;
    g_osd.clear();
    g_after_load.clear();
    cg_harness_run_program(g_ctx);
    End e{cg_harness_ram_word(0x1F0000), cg_harness_ram_word(0x1F0004), save(g_ctx, false, kBios, kEntry), {}};
    psx_rewind_get_info(&e.info);
    gpu_set_vblank_callback(nullptr);
    psx_rewind_reset();
    psxtest::set_switch("PSX_REWIND", nullptr);
    psxtest::set_switch("PSX_REWIND_INTERVAL", nullptr);
    psx_state_neighbours_reset();
    return e;
}

TEST(RewindGuest, StepsBackToTheExactStateAndRunsOnAsIfNeverRewound)
{
    const End plain = run(0);
    ASSERT_EQ(plain.frames, 24u) << "the program ran to its end";
    EXPECT_GE(plain.info.captures, 20u) << "a snapshot per frame";
    EXPECT_EQ(plain.info.count, plain.info.captures) << "all held (the depth is 50)";

    const End rewound = run(16);
    ASSERT_FALSE(g_captured.empty());
    EXPECT_EQ(g_after_load, g_captured) << "the machine after the load saves to the captured bytes";
    EXPECT_EQ(g_osd, (std::vector<std::string>{"Rewind", "Rewind loaded"}));
    EXPECT_EQ(rewound.blob, plain.blob) << "the machines at the end save to the same bytes";
    EXPECT_EQ(rewound.frames, plain.frames);
    EXPECT_EQ(rewound.sum, plain.sum);
    // five newer snapshots dropped at the load, the frames after it captured again
    EXPECT_EQ(rewound.info.count, plain.info.count);
    EXPECT_GT(rewound.info.captures, plain.info.captures);

    // the strip shows the guest's pictures, newest last, the picked one selected
    ASSERT_EQ(g_panel.size(), size_t(PSX_REWIND_PANEL_W) * PSX_REWIND_PANEL_H);
    EXPECT_EQ(g_panel[18 * PSX_REWIND_PANEL_W + 258], 0xFFFFD24Du) << "the selection's border";
}

} // namespace
