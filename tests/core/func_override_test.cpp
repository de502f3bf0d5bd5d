// Guest function overrides: registration rules, the dispatch hook with its
// guard words and cycle charge, calling the overridden guest function, and
// the package reset. The backend's host-to-guest call offers the target to
// the hook the way the dispatch loop does and otherwise "runs" the guest
// function by counting it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg_harness.h"
#include "core/func_override.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

// Records the order in which guest code, overrides and wrappers run. Tests compare the whole
// vector, so an extra, missing or misplaced run fails. It outlives each fixture, which is why
// SetUp clears it.
std::vector<std::string> s_log;

void fake_dispatch(CPUState*, uint32_t) {}
// The hook is null until one is installed, hence the test before the call. The mask drops the
// segment bits, because overrides are matched by physical address: 0x80022000 is offered as
// 0x00022000.
void fake_dispatch_call(CPUState* ctx, uint32_t pc, uint32_t)
{
    if (g_psx_func_override_hook && g_psx_func_override_hook(ctx, pc & 0x1FFFFFFFu)) {
        s_log.push_back("override-done");
        return;
    }
    // Reached without a hook, or when the hook answers 0, so "guest" in the log shows that no
    // override took the call.
    s_log.push_back("guest");
}
const PsxBiosImage k_image = {0, 0, 0, 0, 0, 0x80000, 0, 0, "", "OVRTEST", 0};
const PsxBiosBackend k_backend = {&k_image, fake_dispatch, fake_dispatch_call, nullptr, 0, nullptr, 0};

int fn_handled(CPUState*) { s_log.push_back("fn"); return 1; }
int fn_declines(CPUState*) { s_log.push_back("fn"); return 0; }
// The size test keeps a second run from calling the guest again. On the first run the log holds
// just "fn", so the original is called; on the next it already holds "fn", "guest", "fn", so that
// step is skipped.
int fn_calls_original(CPUState* ctx)
{
    s_log.push_back("fn");
    EXPECT_TRUE(func_override_active());
    if (s_log.size() == 1) // first run only
        func_override_call_original(ctx);
    return 1;
}
// Logs before calling fn, so the log shows the wrapper on the outside, and passes fn's result
// through so that a decline would still reach the dispatcher. The context must be a terminated
// string.
int wrapper(CPUState* ctx, func_override_fn fn, void* wctx)
{
    s_log.push_back(std::string("wrap:") + static_cast<const char*>(wctx));
    return fn(ctx);
}

struct FuncOverrideTest : ::testing::Test {
    CPUState ctx;
    void SetUp() override
    {
        cg_harness_reset_machine(ctx);
        psx_bios_activate(&k_backend);
        // The override table is global, so entries left by an earlier test would upset the counts
        // and indices checked here.
        func_override_reset();
        s_log.clear();
    }
    // Calls the dispatcher directly rather than through the backend, so a 0 result adds no "guest"
    // to the log.
    int dispatch(uint32_t address) { return func_override_dispatch(&ctx, address & 0x1FFFFFFFu); }
};

TEST_F(FuncOverrideTest, RegistrationRules)
{
    const uint32_t g[4] = {1, 2, 3, 4};
    char label[80];
    memset(label, 'x', sizeof label);
    label[79] = 0;
    // A null label is accepted and reads back as an empty string below. A cost of -1 is accepted
    // too, while -2 is refused.
    EXPECT_EQ(func_override_add(nullptr, 0x00011000u, fn_handled, -1), FUNC_OVERRIDE_OK);
    EXPECT_EQ(func_override_add(label, 0x80011000u, fn_handled, 0), FUNC_OVERRIDE_EXISTS) << "same physical";
    EXPECT_EQ(func_override_add("a", 0xA0011000u, fn_handled, 0), FUNC_OVERRIDE_EXISTS);
    EXPECT_EQ(func_override_add(label, 0x80012000u, fn_handled, 0), FUNC_OVERRIDE_OK);
    EXPECT_EQ(func_override_add("a", 0x80013000u, nullptr, 0), FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_add("a", 0x80013000u, fn_handled, -2), FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_add("a", 0x80000000u, fn_handled, 0), FUNC_OVERRIDE_INVALID) << "physical 0";
    // The guarded form needs a non-null array and a count from 1 to 4. The package form also takes
    // a null array, but only with a count of 0.
    EXPECT_EQ(func_override_add_guarded("a", 0x80013000u, fn_handled, nullptr, 1, 0), FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_add_guarded("a", 0x80013000u, fn_handled, g, 0, 0), FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_add_guarded("a", 0x80013000u, fn_handled, g, 5, 0), FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_add_package("p", 0x80014000u, fn_handled, nullptr, 0, 0), FUNC_OVERRIDE_OK);
    EXPECT_EQ(func_override_add_package("p", 0x80015000u, fn_handled, nullptr, 2, 0), FUNC_OVERRIDE_INVALID);
    static char wctx[] = "pkg";
    // A scoped entry needs both the wrapper and its context; either one missing is refused.
    EXPECT_EQ(func_override_add_package_scoped("s", 0x80016000u, fn_handled, g, 1, 0, nullptr, wctx),
              FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_add_package_scoped("s", 0x80016000u, fn_handled, g, 1, 0, wrapper, nullptr),
              FUNC_OVERRIDE_INVALID);
    // Only 0x11000, 0x12000 and 0x14000 were accepted, in that order; a refused registration
    // leaves no entry behind.
    ASSERT_EQ(func_override_count(), 3);

    char name[8];
    uint32_t phys = 0;
    // Starts at 9 so that reading 0 later proves the call wrote it.
    uint64_t calls = 9;
    ASSERT_EQ(func_override_get(1, name, sizeof name, &phys, &calls), 1);
    EXPECT_EQ(std::string(name), std::string(7, 'x')) << "long labels are cut and terminated";
    EXPECT_EQ(phys, 0x00012000u);
    EXPECT_EQ(calls, 0u);
    ASSERT_EQ(func_override_get(0, name, sizeof name, nullptr, nullptr), 1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(func_override_get(3, name, sizeof name, &phys, &calls), 0);
    EXPECT_EQ(func_override_get(-1, nullptr, 0, nullptr, nullptr), 0);
}

TEST_F(FuncOverrideTest, FullTableAnswersFullBeforeTheAddressTest)
{
    for (uint32_t i = 0; i < FUNC_OVERRIDE_MAX; i++)
        ASSERT_EQ(func_override_add_package("p", 0x80100000u + 4 * i, fn_handled, nullptr, 0, 0), 0);
    // Address 0 alone would be INVALID, so FULL shows that capacity is tested first. The null
    // function on the next line still gets INVALID, so that test comes before capacity.
    EXPECT_EQ(func_override_add("a", 0, fn_handled, 0), FUNC_OVERRIDE_FULL);
    EXPECT_EQ(func_override_add("a", 0x80200000u, nullptr, 0), FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_reset_package_armed(), (int)FUNC_OVERRIDE_MAX);
    // Every entry belonged to a package, so the table is now empty and there is no hook to
    // install.
    EXPECT_EQ(func_override_install(), nullptr);
}

TEST_F(FuncOverrideTest, GuardsCostAndDecline)
{
    const uint32_t g[2] = {0x27BDFFE8u, 0xAFBF0010u};
    psx_write_word(0x80020000u, g[0]);
    psx_write_word(0x80020004u, g[1]);
    ASSERT_EQ(func_override_add_package("guarded", 0x00020000u, fn_handled, g, 2, 300), 0);
    ASSERT_EQ(func_override_add_package("declines", 0x80021000u, fn_declines, nullptr, 0, 300), 0);
    EXPECT_EQ(func_override_install(), &func_override_dispatch);

    // Settles cycles already waiting in the batch, which could otherwise be counted in the
    // difference along with the 300.
    psx_cyc_batch_flush();
    uint64_t t0 = psx_get_cycle_count();
    EXPECT_EQ(dispatch(0x80020000u), 1);
    EXPECT_EQ(psx_get_cycle_count() - t0, 300u) << "raw cycles, after the batch";
    EXPECT_EQ(dispatch(0x80030000u), 0) << "no entry";

    // Only the second guard word changes, so a check of the first word alone would still match.
    // The three refused dispatches count as misses and leave calls at 1.
    psx_write_word(0x80020004u, 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(dispatch(0x80020000u), 0);
    uint64_t calls = 0, misses = 0;
    uint32_t guard_count = 0;
    int32_t cost = 0;
    ASSERT_EQ(func_override_get_ex(0, nullptr, 0, nullptr, &calls, &misses, &guard_count, &cost), 1);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(misses, 3u);
    EXPECT_EQ(guard_count, 2u);
    EXPECT_EQ(cost, 300);

    t0 = psx_get_cycle_count();
    EXPECT_EQ(dispatch(0x80021000u), 0) << "the guest function runs after all";
    EXPECT_EQ(psx_get_cycle_count(), t0) << "no charge when declined";
    ASSERT_EQ(func_override_get_ex(1, nullptr, 0, nullptr, &calls, nullptr, nullptr, nullptr), 1);
    // A call is counted once the function has run, even though it declined and cost nothing.
    EXPECT_EQ(calls, 1u);
    EXPECT_FALSE(func_override_active());
}

TEST_F(FuncOverrideTest, CallOriginalRunsTheGuestFunctionOnce)
{
    ASSERT_EQ(func_override_add_package("o", 0x00022000u, fn_calls_original, nullptr, 0, 0), 0);
    func_override_install();
    // A recognisable return address: calling the original must leave the guest's register 31 as it
    // was.
    ctx.gpr[31] = 0x80010100u;
    EXPECT_EQ(dispatch(0x80022000u), 1);
    EXPECT_EQ(s_log, (std::vector<std::string>{"fn", "guest"}));
    EXPECT_EQ(ctx.gpr[31], 0x80010100u);
    // The bypass was used up: the next dispatch runs the override again.
    fake_dispatch_call(&ctx, 0x80022000u, 0);
    EXPECT_EQ(s_log, (std::vector<std::string>{"fn", "guest", "fn", "override-done"}));
    func_override_call_original(&ctx); // outside an override: nothing
    EXPECT_EQ(s_log.size(), 4u);
}

TEST_F(FuncOverrideTest, WrapperAndPackageResetKeepOthersInOrder)
{
    static char wctx[] = "pkg";
    ASSERT_EQ(func_override_add("keep1", 0x80023000u, fn_handled, 0), 0);
    // Placed between two ordinary entries so that its removal has to close a gap.
    ASSERT_EQ(func_override_add_package_scoped("scoped", 0x80024000u, fn_handled, nullptr, 0, 0, wrapper, wctx), 0);
    ASSERT_EQ(func_override_add("keep2", 0x80025000u, fn_handled, 0), 0);
    func_override_install();
    EXPECT_EQ(dispatch(0x80024000u), 1);
    EXPECT_EQ(s_log, (std::vector<std::string>{"wrap:pkg", "fn"}));
    // Gives keep2 a count of 1, which must move with the entry when it shifts from index 2 to
    // index 1.
    EXPECT_EQ(dispatch(0x80025000u), 1);

    EXPECT_EQ(func_override_reset_package_armed(), 1);
    ASSERT_EQ(func_override_count(), 2);
    char name[16];
    uint64_t calls = 0;
    ASSERT_EQ(func_override_get(0, name, sizeof name, nullptr, &calls), 1);
    EXPECT_STREQ(name, "keep1");
    EXPECT_EQ(calls, 0u);
    ASSERT_EQ(func_override_get(1, name, sizeof name, nullptr, &calls), 1);
    EXPECT_STREQ(name, "keep2");
    EXPECT_EQ(calls, 1u);
    // Ordinary entries remain, so the hook stays installed, while the removed address now finds no
    // entry.
    EXPECT_EQ(g_psx_func_override_hook, &func_override_dispatch);
    EXPECT_EQ(dispatch(0x80024000u), 0);
    EXPECT_EQ(func_override_reset_package_armed(), 0);
}

} // namespace
