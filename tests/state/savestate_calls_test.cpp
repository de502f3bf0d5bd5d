// A save state taken while translated functions run nested in direct calls
// on the host stack: loaded in a fresh run, the machine ends with the same
// registers, RAM and cycles as a run never saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg_harness.h"
#include "gpu/gpu_core.h"
#include "interp/interp_direct.h"
#include "state/savestate.h"
#include "state/state_neighbours.h"
#include "state_test_util.h"
#include "support/temp_dir.h"

using namespace statetest;

namespace {

constexpr uint32_t kBios = 0xB105u;
constexpr uint32_t kEntry = 0x80010000u;
constexpr uint32_t kSaveFrame = 5;

CPUState g_ctx;
bool g_save;              // at the first VBlank from kSaveFrame on inside a direct call
uint32_t g_frames;
uint32_t g_depth_at_save; // direct calls nested as the state was taken
std::vector<std::string> g_notes;

void on_vblank()
{
    if (g_save && ++g_frames >= kSaveFrame && g_interp_direct.depth > 0) {
        g_save = false;
        savestate_request_save(0);
    }
}

PsxStateNeighbours row()
{
    PsxStateNeighbours r = *psx_state_neighbours_neutral();
    r.savestate_notify = [](int op, int slot, int ok) {
        g_notes.push_back((op ? "load " : "save ") + std::to_string(slot) + (ok ? " ok" : " failed"));
        if (!op)
            g_depth_at_save = g_interp_direct.depth;
    };
    return r;
}
PsxStateNeighbours g_row = row();

struct End {
    uint32_t v0, frames;
    std::vector<uint8_t> blob; // the whole machine
};

End run(const std::string& root, bool save_nested, bool load)
{
    load_guest(g_ctx, STATE_CALLS_EXE, on_vblank);
    psx_state_neighbours_set(&g_row);
    savestate_configure(root.c_str(), kBios, kEntry, "openbios", 0);
    g_save = save_nested;
    g_frames = 0;
    g_depth_at_save = 0;
    g_notes.clear();
    if (load)
        EXPECT_EQ(savestate_request_load(0), 1);
    const uint32_t v0 = cg_harness_run_program(g_ctx);
    return End{v0, cg_harness_ram_word(0x1F0000), save(g_ctx, false, kBios, kEntry)};
}

TEST(SavestateCalls, AStateTakenInsideADirectCallLoadsAndRunsOn)
{
    psxtest::TempDir dir("nested-call-state");
    const End plain = run(dir.str(), false, false);
    ASSERT_EQ(plain.frames, 15u) << "the program ran to its end";

    const End saved = run(dir.str(), true, false);
    ASSERT_EQ(g_notes, std::vector<std::string>{"save 0 ok"});
    EXPECT_GT(g_depth_at_save, 0u) << "taken inside a direct call";
    EXPECT_EQ(saved.blob, plain.blob) << "saving changed nothing of the run";

    const End loaded = run(dir.str(), false, true);
    EXPECT_EQ(g_notes, std::vector<std::string>{"load 0 ok"});
    EXPECT_EQ(loaded.v0, plain.v0);
    EXPECT_EQ(loaded.blob, plain.blob) << "registers, RAM and cycles at the end";
    gpu_set_vblank_callback(nullptr);
    savestate_reset();
    psx_state_neighbours_reset();
}

} // namespace
