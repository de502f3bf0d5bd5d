// Slot requests and the safe-point poll on a machine that is not running:
// refusals, the queue and its status, the save with its resume PC, deferral
// and its time limit, and loads that fail (bad resume PC, a section refused
// while applying, a broken file) leaving the machine as it was. A load that
// succeeds resumes the guest through the scheduler; that is shown on a
// running program (savestate_guest_test.cpp).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "state/boot_state.h"
#include "core/psx_state_hooks.h"
#include "state/savestate.h"
#include "state/state_neighbours.h"
#include "state_test_util.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

using namespace statetest;

namespace {

constexpr uint32_t kBios = 0xB105u;
constexpr uint32_t kEntry = 0x80010000u;

// What the front end and the mod runtime were told, and a clock the test
// moves.
struct Seen {
    std::vector<std::string> notes;
    std::vector<std::string> refusals;
    int loaded = 0;
    int mod_callback = 0;
    int netplay_savestates = 1;
    uint64_t now = 1000;
    std::vector<uint8_t> residency;
} g_seen;

PsxStateNeighbours row()
{
    PsxStateNeighbours r = *psx_state_neighbours_neutral();
    r.savestate_notify = [](int op, int slot, int ok) {
        g_seen.notes.push_back((op ? "load " : "save ") + std::to_string(slot) + (ok ? " ok" : " failed"));
    };
    r.savestate_refused = [](int op, int slot, const char* text) {
        g_seen.refusals.push_back(std::to_string(op) + " " + std::to_string(slot) + " " + text);
    };
    r.savestate_loaded = [] { g_seen.loaded++; };
    r.mod_function_entry_active = [] { return g_seen.mod_callback; };
    r.mod_netplay_savestates_supported = [] { return g_seen.netplay_savestates; };
    r.host_ms = [] { return g_seen.now; };
    r.hd_residency_save = [](uint8_t** data, size_t* size) {
        if (g_seen.residency.empty())
            return 0;
        *data = (uint8_t*)malloc(g_seen.residency.size());
        memcpy(*data, g_seen.residency.data(), g_seen.residency.size());
        *size = g_seen.residency.size();
        return 1;
    };
    return r;
}

class Requests : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen{};
        fresh_machine(ctx);
        nb = row();
        psx_state_neighbours_set(&nb);
        savestate_configure(dir.str().c_str(), kBios, kEntry, "openbios", 0);
        ctx.pc = 0x80010100u;
        ctx.gpr[31] = 0x80010200u;
        settle(ctx);
    }
    void TearDown() override
    {
        savestate_reset();
        psx_state_neighbours_reset();
    }
    // What the core's interrupt check does while the flag is up.
    void poll(uint32_t hint)
    {
        if (g_psx_savestate_pending)
            savestate_poll(&ctx, hint);
    }
    std::string file(int slot, const char* ext)
    {
        return dir.str() + "/openbios/state_80010000_slot0" + std::to_string(slot) + "." + ext;
    }
    std::string status()
    {
        char buf[256];
        savestate_status_json(buf, sizeof buf);
        return buf;
    }
    psxtest::TempDir dir{"requests"};
    CPUState ctx;
    PsxStateNeighbours nb;
};

TEST_F(Requests, RefusalsInTheirOrder)
{
    EXPECT_EQ(savestate_request_save(12), 0);
    EXPECT_TRUE(g_seen.refusals.empty()) << "slot 12 is refused silently";

    g_seen.netplay_savestates = 0;
    EXPECT_EQ(savestate_request_save(1), 0);
    savestate_set_title_blocked(1);
    EXPECT_EQ(savestate_request_load(2), 0);
    savestate_set_content_scope("nope");
    EXPECT_EQ(savestate_request_save(3), 0);
    EXPECT_EQ(savestate_request_load_blob_protocol((const uint8_t*)"x", 1), 0);
    const std::vector<std::string> want = {
        "0 1 Save states are unavailable in this netplay mode",
        "1 2 Save states are unavailable in this game mode",
        "0 3 Save states require a verified content plan",
        "1 -1 Save states require a verified content plan",
    };
    EXPECT_EQ(g_seen.refusals, want);
    EXPECT_EQ(savestate_pending(), 0);

    savestate_reset();
    g_seen.refusals.clear();
    g_seen.netplay_savestates = 1;
    EXPECT_EQ(savestate_request_load(0), 0);
    EXPECT_EQ(g_seen.refusals, std::vector<std::string>{"1 0 Save states are not available yet"});
}

TEST_F(Requests, QueueStatusAndCancelling)
{
    EXPECT_EQ(status(), "\"generation\":0,\"pending\":0,\"last_ok\":0,\"last_op\":\"save\",\"last_slot\":-1,"
                        "\"polls\":0,\"wait\":\"\"");
    ASSERT_EQ(savestate_request_load(5), 1);
    EXPECT_EQ(savestate_pending(), 1);
    EXPECT_EQ(g_psx_savestate_pending, 1u);
    SavestateStatus st{};
    savestate_get_status(&st);
    EXPECT_EQ(st.pending, 1u);
    EXPECT_EQ(st.last_op_is_load, 1u);
    EXPECT_EQ(st.last_slot, 5);
    EXPECT_EQ(status(), "\"generation\":0,\"pending\":1,\"last_ok\":0,\"last_op\":\"load\",\"last_slot\":5,"
                        "\"polls\":0,\"wait\":\"boundary\"");

    // The same scope again keeps the request; a title block cancels it.
    savestate_set_content_scope("");
    EXPECT_EQ(savestate_pending(), 1);
    savestate_set_title_blocked(1);
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(g_psx_savestate_pending, 0u);
    EXPECT_EQ(savestate_take_load_failed(), 1);
    EXPECT_EQ(savestate_take_load_failed(), 0);
    savestate_set_title_blocked(0);

    // A changed content scope cancels a pending save.
    ASSERT_EQ(savestate_request_save(1), 1);
    savestate_set_content_scope(std::string(64, 'b').c_str());
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(savestate_take_save_failed(), 1);

    char tiny[1] = {'x'};
    savestate_status_json(tiny, 0);
    EXPECT_EQ(tiny[0], 'x');
    savestate_get_status(nullptr);
}

TEST_F(Requests, SaveWritesTheSlotAtTheResumePcAndItsSideFiles)
{
    g_seen.residency = {1, 2, 3};
    ASSERT_EQ(savestate_request_save(0), 1);
    g_seen.mod_callback = 1;
    poll(0x80010100u);
    EXPECT_EQ(savestate_pending(), 1) << "nothing happens while a mod callback runs";
    EXPECT_NE(status().find("\"wait\":\"mod_callback\""), std::string::npos);
    g_seen.mod_callback = 0;

    poll(0x80010104u);
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(savestate_last_save_pc(), 0x80010104u) << "the hint comes first";
    EXPECT_EQ(savestate_take_save_failed(), 0);
    EXPECT_EQ(g_seen.notes, std::vector<std::string>{"save 0 ok"});
    const std::vector<uint8_t> blob = read_file(file(0, "pst"));
    Blob b;
    ASSERT_TRUE(parse(blob, b));
    EXPECT_EQ(b.header[2], kBios);
    EXPECT_EQ(b.header[3], kEntry);
    EXPECT_EQ(u32_at(find(b, 1)->data, 32 * 4), 0x80010104u) << "the state resumes at the chosen PC";
    EXPECT_EQ(ctx.pc, 0x80010100u) << "the running CPU keeps its own";
    EXPECT_EQ(read_file(file(0, "thumb")).size(), 12u + 128 * 96 * 4);
    EXPECT_EQ(read_file(file(0, "hdres")), g_seen.residency);
    SavestateStatus st{};
    savestate_get_status(&st);
    EXPECT_EQ(st.generation, 1u);
    EXPECT_EQ(st.last_ok, 1);

    // Without residency data an old side file goes.
    g_seen.residency.clear();
    ASSERT_EQ(savestate_request_save(0), 1);
    poll(0); // no hint: the CPU's own PC
    EXPECT_EQ(savestate_last_save_pc(), 0x80010100u);
    EXPECT_FALSE(std::filesystem::exists(file(0, "hdres")));
}

TEST_F(Requests, SaveWithoutASafePcIsDeferredThenFailsAfterTwoSeconds)
{
    ctx.pc = 0x80000080u; // exception vector
    ctx.gpr[31] = 0xBFC00180u;
    ASSERT_EQ(savestate_request_save(2), 1);
    poll(0);
    EXPECT_EQ(savestate_pending(), 1);
    EXPECT_NE(status().find("\"wait\":\"resume_pc\""), std::string::npos);
    g_seen.now += 1999;
    poll(0);
    EXPECT_EQ(savestate_pending(), 1);
    EXPECT_TRUE(g_seen.notes.empty());
    g_seen.now += 1;
    poll(0);
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(savestate_take_save_failed(), 1);
    EXPECT_EQ(savestate_last_save_pc(), 0u);
    EXPECT_EQ(g_seen.notes, std::vector<std::string>{"save 2 failed"});
    EXPECT_FALSE(std::filesystem::exists(file(2, "pst")));
}

// A load whose state resumes at an exception vector is undone from the
// backup; truncated, corrupted and missing slot files are refused before
// anything is applied.
TEST_F(Requests, FailedLoadsLeaveTheMachineAsItWas)
{
    ctx.pc = 0x80000080u;
    memory_get_ram_ptr()[0x2000] = 0x11;
    std::vector<uint8_t> vector_state = save(ctx, false, kBios, kEntry);
    ctx.pc = 0x80010100u;
    std::vector<uint8_t> good_state = save(ctx, false, kBios, kEntry);
    ASSERT_EQ(savestate_write_slot(0, vector_state.data(), vector_state.size()), 1);
    ASSERT_EQ(savestate_write_slot(1, good_state.data(), good_state.size()), 1);

    memory_get_ram_ptr()[0x2000] = 0x22;
    ctx.pc = 0x80010300u;
    settle(ctx);
    const std::string print = fingerprint(ctx);

    ASSERT_EQ(savestate_request_load(0), 1);
    savestate_poll(&ctx, 0);
    EXPECT_EQ(savestate_take_load_failed(), 1);
    EXPECT_EQ(fingerprint(ctx), print) << "bad resume PC: the backup was restored";

    // A truncated and a corrupted slot file are refused before anything.
    write_file(dir.str("openbios/state_80010000_slot01.pst"),
               std::vector<uint8_t>(good_state.begin(), good_state.end() - 100));
    std::vector<uint8_t> bad = good_state;
    bad[bad.size() / 2] ^= 0x55;
    write_file(dir.str("openbios/state_80010000_slot02.pst"), bad);
    for (int slot : {1, 2, 3}) {
        ASSERT_EQ(savestate_request_load(slot), 1);
        savestate_poll(&ctx, 0);
        EXPECT_EQ(savestate_take_load_failed(), 1) << slot;
        EXPECT_EQ(fingerprint(ctx), print) << slot;
    }
    const std::vector<std::string> want = {"load 0 failed", "load 1 failed", "load 2 failed", "load 3 failed"};
    EXPECT_EQ(g_seen.notes, want);
    EXPECT_EQ(g_seen.loaded, 0);
}

// A save that cannot be written (the file size limit stands in for a full
// disk) leaves the earlier slot, thumbnail and side file as they were.
TEST(RequestsSave, AFailedSaveKeepsThePreviousGoodSave)
{
    EXPECT_IN_FRESH_PROCESS({
        psxtest::TempDir dir("requests");
        g_seen = Seen{};
        CPUState ctx;
        fresh_machine(ctx);
        PsxStateNeighbours nb = row();
        psx_state_neighbours_set(&nb);
        savestate_configure(dir.str().c_str(), kBios, kEntry, "openbios", 0);
        ctx.pc = 0x80010100u;
        g_seen.residency = std::vector<uint8_t>(8000, 7);
        ASSERT_EQ(savestate_request_save(3), 1);
        savestate_poll(&ctx, 0x80010100u);
        ASSERT_EQ(savestate_take_save_failed(), 0);
        const std::string base = dir.str("openbios/state_80010000_slot03.");
        const std::vector<uint8_t> pst = read_file(base + "pst"), thumb = read_file(base + "thumb"),
                                   hdres = read_file(base + "hdres");

        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {4096, 4096};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        memory_get_ram_ptr()[0x3000] = 0x99;
        g_seen.residency = std::vector<uint8_t>(9000, 8);
        ASSERT_EQ(savestate_request_save(3), 1);
        savestate_poll(&ctx, 0x80010100u);
        EXPECT_EQ(savestate_take_save_failed(), 1);
        EXPECT_EQ(read_file(base + "pst"), pst);
        EXPECT_EQ(read_file(base + "thumb"), thumb);
        EXPECT_EQ(read_file(base + "hdres"), hdres);
        EXPECT_EQ(g_seen.notes, (std::vector<std::string>{"save 3 ok", "save 3 failed"}));
    });
}

TEST_F(Requests, ASaveAndALoadPendingTogetherRunSaveFirstInOnePoll)
{
    ASSERT_EQ(savestate_request_load(6), 1); // no such file: the load fails and returns
    ASSERT_EQ(savestate_request_save(1), 1);
    poll(0x80010100u);
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(g_seen.notes, (std::vector<std::string>{"save 1 ok", "load 6 failed"}));
    EXPECT_TRUE(std::filesystem::exists(file(1, "pst")));
    SavestateStatus st{};
    savestate_get_status(&st);
    EXPECT_EQ(st.generation, 2u);
}

TEST_F(Requests, QueuedBlobsAreCopiedAndChecked)
{
    EXPECT_EQ(savestate_request_load_blob_protocol(nullptr, 10), 0);
    std::vector<uint8_t> blob = save(ctx, false, kBios, kEntry + 4); // another game
    ASSERT_EQ(savestate_request_load_blob_protocol(blob.data(), blob.size()), 1);
    blob.assign(blob.size(), 0); // the queue holds its own copy
    const std::string print = fingerprint(ctx);
    poll(0);
    EXPECT_EQ(savestate_take_load_failed(), 1);
    EXPECT_EQ(fingerprint(ctx), print);
    EXPECT_EQ(g_seen.notes, std::vector<std::string>{"load 0 failed"});
}

} // namespace
