// VSync-query acceleration. The host routine is compared with the
// translated guest function it replaces (same registers, stack words and
// guest cycles); the fall-backs, the site lists and the event horizon
// (the drive's rows stand in for it, the event query is wrapped at link
// time) are checked on their own.
#include <gtest/gtest.h>

#include <string>

#include "cg_harness.h"
#include "core/clock_rows.h"
#include "core/device_rows.h"
#include "core/load_accel.h"
#include "core/service_order.h"
#include "interp/precise_slice.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

extern "C" {
uint32_t __real_cycles_to_next_event(void);
}

namespace {

// At -1 the real drive answers load_in_progress; 0 or 1 overrides it, because stand_in_loading
// tests for a value of at least zero.
int s_fake_loading = -1;
// These two distances are used only while s_fake_events is true; otherwise the real queries
// answer.
uint32_t s_fake_next_event, s_fake_cdrom_irq;
bool s_fake_events;

} // namespace

extern "C" {
// The linker's wrap option sends calls to cycles_to_next_event here, and the __real_ name reaches
// the wrapped function. With s_fake_events false the result is unchanged, so tests that set no
// events keep real timing.
uint32_t __wrap_cycles_to_next_event(void) { return s_fake_events ? s_fake_next_event : __real_cycles_to_next_event(); }
}

namespace {

// The drive's rows with the load state and event distance the tests set,
// over the real drive's.
const PsxCdromRow* s_real_drive;
const PsxClockRow* s_real_drive_clock;
int stand_in_loading() { return s_fake_loading >= 0 ? s_fake_loading : s_real_drive->load_in_progress(); }
uint32_t stand_in_to_event() { return s_fake_events ? s_fake_cdrom_irq : s_real_drive_clock->cycles_to_event(); }
uint32_t stand_in_to_irq(uint32_t mask)
{
    return s_fake_events ? s_fake_cdrom_irq : s_real_drive_clock->cycles_to_irq(mask);
}

void install_drive_stand_in()
{
    static PsxCdromRow drive;
    static PsxClockRow clock;
    s_real_drive = g_psx_cdrom;
    s_real_drive_clock = psx_clock_row(PSX_SERVICE_CDROM);
    drive = *s_real_drive;
    drive.load_in_progress = stand_in_loading;
    clock = *s_real_drive_clock;
    clock.cycles_to_event = stand_in_to_event;
    clock.cycles_to_irq = stand_in_to_irq;
    psx_set_cdrom_row(&drive);
    psx_clock_set_row(PSX_SERVICE_CDROM, &clock);
}

} // namespace

namespace {

constexpr uint32_t kFunc = 0x00010000u;
constexpr uint32_t kGpuPtr = 0x80090100u, kT1Ptr = 0x80090104u, kCache = 0x80090108u, kCounter = 0x8009010Cu;
constexpr uint32_t kCaller = 0x80012340u;

// Puts the guest in the state the host routine accepts. The harness loads first, since
// install_drive_stand_in copies whichever rows are current. The two pointer words must hold
// exactly these register addresses, or the call falls back as a layout change.
void setup_guest(CPUState& ctx)
{
    cg_harness_load(ctx, LOAD_ACCEL_EXE, true);
    install_drive_stand_in();
    psx_write_word(kGpuPtr, 0x1F801814u);
    psx_write_word(kT1Ptr, 0x1F801110u);
    psx_write_word(kCache, 0x1234u);
    psx_write_word(kCounter, 777u);
    // Register 4 is the first argument: -1 asks for the query, while 0 is wait mode, which the
    // host routine leaves to the compiled function.
    ctx.gpr[4] = 0xFFFFFFFFu;
    ctx.gpr[16] = 0x16161616u;
    ctx.gpr[17] = 0x17171717u;
    ctx.gpr[29] = 0x801FFF00u;
    // Settles cycles batched so far, so that they are not charged to the call measured next.
    psx_cyc_batch_flush();
}

struct Outcome {
    uint32_t gpr[32];
    uint32_t stack[3];
    uint64_t cycles;
};

// Flushes the cycle batch before reading the clock; otherwise part of the call's cost could still
// be pending and the two runs would not compare.
Outcome finish(CPUState& ctx, uint64_t start)
{
    Outcome o;
    psx_cyc_batch_flush();
    o.cycles = cg_harness_cycles() - start;
    for (int i = 0; i < 32; i++)
        o.gpr[i] = ctx.gpr[i];
    // Reads the callee's 32-byte frame from offset 16: 0x801FFEF0, 0x801FFEF4 and 0x801FFEF8. The
    // first is expected to hold register 16 and the third ra.
    for (int i = 0; i < 3; i++)
        o.stack[i] = psx_read_word(0x801FFF00u - 32 + 16 + 4 * i);
    return o;
}

struct LoadAccelTest : ::testing::Test {
    CPUState ctx;
    void SetUp() override
    {
        s_fake_loading = -1;
        s_fake_events = false;
        // The statistics are global, so they are reset before each test; the tests below compare
        // absolute counts.
        psx_vsync_query_hle_reset();
        psx_vsync_query_hle_configure(kFunc, kCounter, kGpuPtr, kT1Ptr, kCache);
        setup_guest(ctx);
    }
    std::string stats()
    {
        char buf[1024];
        psx_vsync_query_hle_stats_json(buf, sizeof buf);
        return buf;
    }
};

TEST_F(LoadAccelTest, HostRoutineMatchesTheTranslatedFunction)
{
    psx_vsync_query_hle_configure(0, 0, 0, 0, 0); // the translated function runs
    uint64_t t0 = cg_harness_cycles();
    cg_harness_call(ctx, kFunc);
    const Outcome ran = finish(ctx, t0);
    EXPECT_EQ(ran.gpr[2], 777u);
    EXPECT_GT(ran.cycles, 25u) << "two dozen instructions, loads and cache fills";

    setup_guest(ctx);
    // The saved ra word is compared with the translated run and also expected to be 0, so the host
    // run needs ra 0 as well.
    ctx.gpr[31] = 0;
    t0 = cg_harness_cycles();
    // Entered directly with its addresses as arguments, because the configuration was zeroed above
    // to let the translated function run.
    ASSERT_EQ(psx_vsync_query_hle_enter(&ctx, kFunc, kCounter, kGpuPtr, kT1Ptr, kCache), 1);
    EXPECT_EQ(ctx.pc, 0u) << "returns to ra";
    const Outcome hle = finish(ctx, t0);
    EXPECT_EQ(hle.cycles, ran.cycles);
    for (int i = 1; i < 32; i++)
        EXPECT_EQ(hle.gpr[i], ran.gpr[i]) << "register " << i;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(hle.stack[i], ran.stack[i]) << "stack word " << i;
    EXPECT_EQ(hle.stack[2], 0u) << "ra saved";
    EXPECT_EQ(hle.stack[0], 0x16161616u);
}

TEST_F(LoadAccelTest, FallBacksAreCountedApart)
{
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc + 4), 0) << "another function: not even counted";
    ctx.gpr[4] = 0;
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 0) << "wait mode runs the compiled function";
    ctx.gpr[4] = 0xFFFFFFFFu;
    psx_vsync_query_hle_set_enabled(0);
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 0);
    psx_vsync_query_hle_set_enabled(1);
    g_precise_mode = 1;
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 0);
    g_precise_mode = 0;
    psx_write_word(kT1Ptr, 0x1F801100u);
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 0) << "layout changed";
    psx_write_word(kT1Ptr, 0x1F801110u);
    ctx.gpr[31] = kCaller;
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 1);
    EXPECT_EQ(ctx.pc, kCaller);
    EXPECT_EQ(ctx.gpr[2], 777u);
    // The call at kFunc + 4 is not included. Wait mode, disabled and precise mode give the three
    // split between mode and diagnostic, the changed pointer gives the layout one, and the last
    // call is handled: 2 + 1 + 1 + 1 = 5.
    EXPECT_NE(stats().find("\"calls\":5,\"handled\":1,\"fallback_mode\":2,\"fallback_diagnostic\":1,"
                           "\"fallback_layout\":1,"),
              std::string::npos)
        << stats();
}

TEST_F(LoadAccelTest, EventHorizonDuringALoad)
{
    psx_vsync_query_hle_add_event_horizon_site(kCaller);
    psx_vsync_query_hle_add_extra_event_horizon_site(kCaller); // on both lists: counts as main
    psx_vsync_query_hle_add_extra_event_horizon_site(kCaller + 8);
    s_fake_events = true;
    // hits and extra_hits are running totals, not counts per case, so the order of the cases
    // matters. skip is the number of cycles expected on top of the routine's own cost.
    struct Case { int loading; uint32_t ra, next, drive; uint64_t skip; uint64_t hits, extra_hits; };
    const Case cases[] = {
        {1, kCaller, 40, 100000, 100000, 1, 0},      // near event: the drive's interrupt instead
        {1, kCaller, 5000, 100000, 5000, 2, 0},
        {1, kCaller, 40, 1300000, 0, 2, 0},          // too far: nothing
        {0, kCaller, 5000, 100000, 0, 2, 0},         // no load running
        {1, kCaller + 4, 5000, 100000, 0, 2, 0},     // not listed
        {1, kCaller + 8, 5000, 100000, 5000, 2, 1},  // extra list
    };
    uint64_t base_cycles = 0;
    {
        // The routine's own cost, without a horizon.
        setup_guest(ctx);
        // With no load running nothing is skipped, so this call measures the bare cost and adds no
        // hit.
        s_fake_loading = 0;
        ctx.gpr[31] = kCaller;
        const uint64_t t0 = cg_harness_cycles();
        ASSERT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 1);
        psx_cyc_batch_flush();
        base_cycles = cg_harness_cycles() - t0;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        setup_guest(ctx);
        s_fake_loading = c.loading;
        s_fake_next_event = c.next;
        s_fake_cdrom_irq = c.drive;
        ctx.gpr[31] = c.ra;
        const uint64_t t0 = cg_harness_cycles();
        ASSERT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 1);
        psx_cyc_batch_flush();
        EXPECT_EQ(cg_harness_cycles() - t0, base_cycles + c.skip);
        uint64_t hits = 0, cycles = 0;
        psx_vsync_query_hle_horizon_totals(&hits, &cycles);
        EXPECT_EQ(hits, c.hits + c.extra_hits);
    }
    psx_vsync_query_hle_set_horizon_any(1);
    setup_guest(ctx);
    s_fake_loading = 1;
    ctx.gpr[31] = kCaller + 4;
    ASSERT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 1);
    // Any-site mode: an unlisted caller counts on the main list.
    const std::string s = stats();
    // The last case left the next event at 5000, so this call adds a third main hit: 100000 + 5000
    // + 5000 = 110000 cycles. The extra list reports two sites because kCaller is on it too, but
    // its one hit came from kCaller + 8.
    EXPECT_NE(s.find("\"horizon_sites\":1,\"horizon_hits\":3,\"horizon_cycles\":110000,"), std::string::npos) << s;
    EXPECT_NE(s.find("\"extra_horizon_sites\":2,\"extra_horizon_hits\":1,\"extra_horizon_cycles\":5000"),
              std::string::npos)
        << s;
}

TEST(LoadAccelSites, DuplicatesZeroAndTheFortyNinthAreIgnored)
{
    psx_vsync_query_hle_add_event_horizon_site(0);
    // Offers 49 distinct addresses, each twice. The list stops at 48, so the expected count holds
    // whatever the list contained before; this test has no fixture to reset it.
    for (uint32_t i = 0; i < 49; i++) {
        psx_vsync_query_hle_add_event_horizon_site(0x80010000u + 4 * i);
        psx_vsync_query_hle_add_event_horizon_site(0x80010000u + 4 * i);
    }
    char buf[600];
    const int n = psx_vsync_query_hle_stats_json(buf, sizeof buf);
    EXPECT_EQ(n, (int)strlen(buf));
    EXPECT_NE(std::string(buf).find("\"horizon_sites\":48,"), std::string::npos) << buf;
    char small[10];
    // The return value is the length written, not the length needed: ten bytes leave nine
    // characters and the terminator.
    EXPECT_EQ(psx_vsync_query_hle_stats_json(small, sizeof small), 9) << "truncated, terminated";
    EXPECT_STREQ(small, "\"enabled\"");
}

} // namespace
