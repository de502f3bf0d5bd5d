// Compiler tier resolution and the code provider's forwarding to the
// autocompile runner's row.

#include <gtest/gtest.h>

#include <string>

#include "overlay/code_provider.h"
#include "overlay/overlay_backend.h"
#include "support/switches.h"

namespace {

// One row of the table below. The expected want is the request that was honoured, which can differ
// from the tier's own name: want "auto" with no toolchain ends at tier 3, "tcc".
struct Resolution {
    const char* title;
    const char* env; // null: unset
    int gcc;
    int tier;
    const char* want;
};

class OverlayBackend : public ::testing::TestWithParam<Resolution> {
protected:
    // The switch outlives a single case, so an override left set would decide the tier in later
    // tests.
    void TearDown() override { psxtest::set_switch("PSX_OVERLAY_BACKEND", nullptr); }
};

TEST_P(OverlayBackend, ResolvesTitleEnvironmentAndToolchain)
{
    const Resolution& r = GetParam();
    psxtest::set_switch("PSX_OVERLAY_BACKEND", r.env);
    EXPECT_EQ(overlay_backend_resolve(r.title, r.gcc), r.tier);
    // Resolving also stores its result, which the active tier and the last message are read back
    // from.
    EXPECT_EQ(overlay_backend_active(), r.tier);
    const std::string msg = std::string("backend resolved: want=") + r.want +
                            " effective=" + overlay_backend_name(r.tier) + " (gcc_toolchain=" +
                            std::to_string(r.gcc) + ")";
    EXPECT_EQ(overlay_backend_last_msg(), msg);
}

// A recognised environment value beats the title, and an unknown one falls back to it: "weird"
// over "tcc" gives tier 3. An unknown title counts as "auto", which picks 1 with the toolchain and
// 3 without. An explicit "gcc" stays at 1 even when the toolchain flag is 0.
INSTANTIATE_TEST_SUITE_P(Cases, OverlayBackend,
                         ::testing::Values(Resolution{"gcc", "tcc", 1, 3, "tcc"},
                                           Resolution{"gcc", "clang", 0, 1, "gcc"},
                                           Resolution{nullptr, nullptr, 0, 3, "auto"},
                                           Resolution{nullptr, nullptr, 1, 1, "auto"},
                                           Resolution{"", "", 1, 1, "auto"},
                                           Resolution{"auto-no-gcc", nullptr, 1, 3, "auto-no-gcc"},
                                           Resolution{"gcc", "auto-no-gcc", 1, 3, "auto-no-gcc"},
                                           Resolution{"tcc", "auto", 1, 1, "auto"},
                                           Resolution{"tcc", "gcc", 0, 1, "gcc"},
                                           Resolution{"tcc", "weird", 1, 3, "tcc"},
                                           Resolution{"clang", nullptr, 0, 3, "auto"}));

TEST(OverlayBackendNames, CodesHaveTheirNames)
{
    EXPECT_STREQ(overlay_backend_name(1), "gcc");
    EXPECT_STREQ(overlay_backend_name(3), "tcc");
    EXPECT_STREQ(overlay_backend_name(4), "auto-no-gcc");
    EXPECT_STREQ(overlay_backend_name(0), "auto");
    EXPECT_STREQ(overlay_backend_name(2), "auto");
}

// Counts calls in row order: configured, request, busy, poll. The fakes return non-zero values so
// their answers differ from the neutral row's 0.
int g_calls[4];
int32_t fake_configured(void) { return ++g_calls[0], 1; }
int32_t fake_request(void) { return ++g_calls[1], 7; }
int32_t fake_busy(void) { return ++g_calls[2], 1; }
void fake_poll(void) { ++g_calls[3]; }

TEST(CodeProvider, ActiveBeforeInitAndNeutralUntilTheRunnerInstalls)
{
    code_provider_reset_runner();
    // The same pointer is used to the end, so changing the runner must change the answers behind
    // it, not the provider object.
    const code_provider_ops* p = code_provider_active();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "gcc");
    EXPECT_EQ(p->configured(), 0);
    EXPECT_EQ(p->request(), 0);
    EXPECT_EQ(p->busy(), 0);
    p->poll();

    static const code_provider_runner row = {fake_configured, fake_request, fake_busy, fake_poll};
    code_provider_set_runner(&row);
    code_provider_init("tcc", 1);
    EXPECT_EQ(code_provider_active(), p);
    EXPECT_EQ(overlay_backend_active(), 3);
    EXPECT_EQ(p->configured(), 1);
    EXPECT_EQ(p->request(), 7);
    EXPECT_EQ(p->busy(), 1);
    p->poll();
    // One call to each entry since the install makes 4; the earlier calls went to the neutral row
    // and counted nothing.
    EXPECT_EQ(g_calls[0] + g_calls[1] + g_calls[2] + g_calls[3], 4);

    // a row with a hole is refused whole: the neutral row answers
    static const code_provider_runner holed = {fake_configured, nullptr, fake_busy, fake_poll};
    code_provider_set_runner(&holed);
    EXPECT_EQ(p->configured(), 0);
    code_provider_set_runner(&row);
    code_provider_reset_runner();
    EXPECT_EQ(p->request(), 0);
    // Still 1, so the configured entry of the refused row was not called either.
    EXPECT_EQ(g_calls[0], 1);
}

} // namespace
