// The mods' frame hooks: order, the registered query, hooks added while
// the list runs, and the reset that leaves nothing for the next test.
#include <gtest/gtest.h>

#include <string>

#include "host/frame/mod_frame_hooks.h"

namespace {

// Each hook appends one letter to this string, so its text after a run shows which hooks ran, how
// often and in what order. The hook list is shared between tests, and the fixture empties it on
// both sides of each one.
std::string g_seen;
void hook_a() { g_seen += 'a'; }
void hook_b() { g_seen += 'b'; }
void hook_late() { g_seen += 'l'; }
void hook_adding()
{
    g_seen += '+';
    // The query keeps a later pass from adding the hook a second time.
    if (!mod_frame_hook_registered(hook_late)) mod_register_frame_hook(hook_late);
}

class ModFrameHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        mod_frame_hooks_reset();
        g_seen.clear();
    }
    void TearDown() override { mod_frame_hooks_reset(); }
};

TEST_F(ModFrameHooks, RunInRegistrationOrderOncePerRun)
{
    mod_register_frame_hook(hook_b);
    mod_register_frame_hook(nullptr);
    mod_register_frame_hook(hook_a);
    mod_register_frame_hook(hook_b);
    EXPECT_EQ(mod_frame_hook_registered(hook_a), 1);
    EXPECT_EQ(mod_frame_hook_registered(hook_late), 0);
    EXPECT_EQ(mod_frame_hook_registered(nullptr), 0) << "null is never in the list";
    mod_frame_hooks_run();
    EXPECT_EQ(g_seen, "bab") << "null ignored, a second registration runs twice";
    mod_frame_hooks_run();
    EXPECT_EQ(g_seen, "babbab");
}

TEST_F(ModFrameHooks, AHookAddedWhileRunningRunsInTheSamePass)
{
    mod_register_frame_hook(hook_adding);
    mod_register_frame_hook(hook_a);
    mod_frame_hooks_run();
    // hook_late is appended behind hook_a during the pass and still runs, so the pass has to check
    // for the list's end as it goes; a count taken at the start would give "+a".
    EXPECT_EQ(g_seen, "+al");
}

TEST_F(ModFrameHooks, ResetLeavesNothingBehind)
{
    mod_register_frame_hook(hook_a);
    mod_frame_hooks_reset();
    EXPECT_EQ(mod_frame_hook_registered(hook_a), 0);
    mod_frame_hooks_run();
    EXPECT_EQ(g_seen, "");
    mod_register_frame_hook(hook_b);
    mod_frame_hooks_run();
    EXPECT_EQ(g_seen, "b") << "the list takes new hooks after a reset";
}

} // namespace
