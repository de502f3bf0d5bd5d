// Save states on a running translated program: a slot saved part-way
// through, a fresh run of the program loading it at its first safe point,
// the loaded machine saved again to the same bytes, and the rest of the run
// ending exactly as a run that was never saved or loaded.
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
#include "psx_memory.h"
#include "state/boot_state.h"
#include "state/savestate.h"
#include "state/state_commands.h"
#include "state/state_neighbours.h"
#include "state_test_util.h"
#include "support/temp_dir.h"

using namespace statetest;

namespace {

constexpr uint32_t kBios = 0xB105u;
constexpr uint32_t kEntry = 0x80010000u;
constexpr uint32_t kSaveFrame = 9;

CPUState g_ctx;
bool g_save_at_frame;
// the save goes through the inspection server's command instead
bool g_save_by_command;
uint32_t g_frames;
std::vector<uint8_t> g_after_load;
std::vector<std::string> g_notes;

void on_vblank()
{
    if (g_save_at_frame && ++g_frames == kSaveFrame) {
        if (g_save_by_command)
            debug_commands_find("savestate")(1, R"({"cmd":"savestate","slot":2,"op":"save"})");
        else
            savestate_request_save(0);
    }
}

PsxStateNeighbours row()
{
    PsxStateNeighbours r = *psx_state_neighbours_neutral();
    r.savestate_notify = [](int op, int slot, int ok) {
        g_notes.push_back((op ? "load " : "save ") + std::to_string(slot) + (ok ? " ok" : " failed"));
    };
    // The loaded machine, saved before the guest resumes.
    r.savestate_loaded = [] {
        uint8_t* data = nullptr;
        size_t len = 0;
        ASSERT_EQ(boot_state_save_buffer(&g_ctx, kBios, kEntry, &data, &len), 1);
        g_after_load.assign(data, data + len);
        free(data);
    };
    return r;
}
PsxStateNeighbours g_row = row();

void start(const std::string& root)
{
    load_guest(g_ctx, STATE_MACHINE_EXE, on_vblank);
    psx_state_neighbours_set(&g_row);
    savestate_configure(root.c_str(), kBios, kEntry, "openbios", 0);
    g_frames = 0;
    g_notes.clear();
}

struct End {
    uint32_t frames, sum;
    std::vector<uint8_t> blob;
};

End finish()
{
    cg_harness_run_program(g_ctx);
    return End{cg_harness_ram_word(0x1F0000), cg_harness_ram_word(0x1F0004), save(g_ctx, false, kBios, kEntry)};
}

TEST(SavestateGuest, SavedLoadedAndSavedAgainRunsOnAsIfNeverSaved)
{
    psxtest::TempDir dir("guest-state");
    g_save_at_frame = false;
    start(dir.str());
    const End plain = finish();
    ASSERT_EQ(plain.frames, 24u) << "the program ran to its end";

    // Saving part-way changes nothing about the rest of the run.
    g_save_at_frame = true;
    start(dir.str());
    const End saved = finish();
    EXPECT_EQ(g_notes, std::vector<std::string>{"save 0 ok"});
    EXPECT_EQ(saved.blob, plain.blob);
    EXPECT_EQ(saved.sum, plain.sum);
    uint8_t* slot = nullptr;
    size_t slot_len = 0;
    ASSERT_EQ(savestate_read_slot(0, &slot, &slot_len), 1);
    const std::vector<uint8_t> blob(slot, slot + slot_len);
    free(slot);
    Blob b;
    ASSERT_TRUE(parse(blob, b));
    const uint32_t frame_then = u32_at(find(b, 2)->data, 0x1F0000);
    EXPECT_GT(frame_then, 0u);
    EXPECT_LT(frame_then, 24u) << "taken part-way through";
    char reason[64];
    EXPECT_EQ(savestate_slot_compatible(0, reason, sizeof reason), 1) << reason;
    std::vector<uint32_t> thumb(128 * 96);
    EXPECT_EQ(savestate_read_thumb(0, thumb.data(), 128, 96), 1);

    // A fresh run (another machine altogether: nothing drawn, nothing
    // counted) loads it at its first safe point and ends as the plain run.
    g_save_at_frame = false;
    start(dir.str());
    memory_get_ram_ptr()[0x1F0004] ^= 0xFF;
    g_after_load.clear();
    ASSERT_EQ(savestate_request_load(0), 1);
    const End loaded = finish();
    EXPECT_EQ(g_notes, std::vector<std::string>{"load 0 ok"});
    EXPECT_EQ(savestate_take_load_completed(), 1);
    EXPECT_EQ(g_after_load, blob) << "the loaded machine saves back to the same bytes";
    EXPECT_EQ(loaded.blob, plain.blob) << "the machines at the end save to the same bytes";
    EXPECT_EQ(loaded.frames, plain.frames);
    EXPECT_EQ(loaded.sum, plain.sum);
    gpu_set_vblank_callback(nullptr);
    savestate_reset();
    psx_state_neighbours_reset();
}


// The inspection server's "savestate" queues the same requests: a save
// part-way through and, in a fresh run, its load, which ends as the plain run.
TEST(SavestateGuest, TheSavestateCommandQueuesASaveAndALoadThatRoundTrip)
{
    debug_commands_register(g_state_debug_commands);
    psxtest::TempDir dir("guest-state-cmd");
    g_save_at_frame = false;
    start(dir.str());
    const End plain = finish();

    g_save_at_frame = g_save_by_command = true;
    start(dir.str());
    finish();
    g_save_by_command = false;
    EXPECT_EQ(g_notes, std::vector<std::string>{"save 2 ok"});
    ASSERT_TRUE(savestate_slot_exists(2));

    g_save_at_frame = false;
    start(dir.str());
    memory_get_ram_ptr()[0x1F0004] ^= 0xFF;
    debug_commands_find("savestate")(2, R"({"cmd":"savestate","slot":2,"op":"load"})");
    const End loaded = finish();
    EXPECT_EQ(g_notes, std::vector<std::string>{"load 2 ok"});
    EXPECT_EQ(loaded.blob, plain.blob);
    EXPECT_EQ(loaded.sum, plain.sum);
    gpu_set_vblank_callback(nullptr);
    savestate_reset();
    psx_state_neighbours_reset();
    debug_commands_unregister(g_state_debug_commands);
}

// A state written by an earlier build of the writer (the program's slot at
// frame 9, kept as a file) still loads: the machine it restores saves back
// to the very same bytes and runs on to the end of a run never saved.
TEST(SavestateGuest, AStateFromAnEarlierBuildLoadsAndRunsOn)
{
    const std::vector<uint8_t> old = read_file(STATE_GOLDEN_DIR "/state_machine_frame9.state");
    ASSERT_GT(old.size(), 64u);
    psxtest::TempDir dir("guest-old-state");
    g_save_at_frame = false;
    start(dir.str());
    const End plain = finish();
    ASSERT_EQ(plain.frames, 24u);

    start(dir.str());
    ASSERT_EQ(savestate_write_slot(1, old.data(), old.size()), 1);
    g_after_load.clear();
    ASSERT_EQ(savestate_request_load(1), 1);
    const End loaded = finish();
    EXPECT_EQ(g_notes, std::vector<std::string>{"load 1 ok"});
    ASSERT_FALSE(g_after_load.empty());
    Blob then, now;
    ASSERT_TRUE(parse(old, then));
    ASSERT_TRUE(parse(g_after_load, now));
    EXPECT_EQ(ids(now), ids(then));
    EXPECT_EQ(u32_at(find(now, 2)->data, 0x1F0000), u32_at(find(then, 2)->data, 0x1F0000));
    EXPECT_EQ(g_after_load, old) << "every section restored as it was written";
    EXPECT_EQ(loaded.blob, plain.blob);
    EXPECT_EQ(loaded.sum, plain.sum);
    gpu_set_vblank_callback(nullptr);
    savestate_reset();
    psx_state_neighbours_reset();
}

} // namespace
