// The OpenGL renderer's decisions that need no driver: surface sizing from
// the limits, the budget and the window switch; the allocation retry loop;
// the textured-batch policy and the break reasons of textured batches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_batch_policy.h"
#include "gpu/gl_sizing.h"

namespace {

// One row of the sizing table: the requested scale, two size limits and three texts (null for a
// setting that is absent) go in; the scales, the window flag, the clamp reason and a piece of the
// message are expected back.
struct SizingCase {
    const char* what;
    int req, tex, rb;
    const char *max_dim, *budget, *hires;
    int out_scale, hr_scale, hiw, reason;
    const char* line_has; // "" = no line
};

// A scale of s needs a surface 1024 * s wide, so a limit of 8192 gives 8x and 4096 gives 4x. The
// budget rows fit a cost of 4 MiB * s * s: 22x takes 1936 MiB and 23x would take 2116, past the
// default 2048, while 8x takes exactly 256 and is still accepted. The two texts are read
// differently: "4096px" counts as 4096 for the maximum dimension, but a budget of "64x" is refused
// whole and the default applies.
const SizingCase kSizing[] = {
    {"renderbuffer limit", 16, 16384, 8192, nullptr, nullptr, "0", 8, 8, 0, GL_CLAMP_TEXTURE, "clamped to 8x (texture limit ;"},
    {"default budget", 32, 32768, 32768, nullptr, nullptr, "0", 22, 22, 0, GL_CLAMP_BUDGET,
     "GL internal scale 32x clamped to 22x (memory budget ;"},
    {"budget 0 is none", 32, 32768, 32768, nullptr, "0", "0", 32, 32, 0, 0, ""},
    {"budget 64x refused", 32, 32768, 32768, nullptr, "64x", "0", 22, 22, 0, GL_CLAMP_BUDGET, "budget 2048 MiB"},
    {"budget 12a refused", 32, 32768, 32768, nullptr, "12a", "0", 22, 22, 0, GL_CLAMP_BUDGET, "budget 2048 MiB"},
    {"budget 256 MiB", 16, 32768, 32768, nullptr, "256", "0", 8, 8, 0, GL_CLAMP_BUDGET, "memory budget"},
    {"max dim lowers", 8, 16384, 16384, "4096", nullptr, "0", 4, 4, 0, GL_CLAMP_TEXTURE, "GPU max texture 4096"},
    {"max dim never raises", 8, 2048, 2048, "65536", nullptr, "0", 2, 2, 0, GL_CLAMP_TEXTURE, "GPU max texture 2048"},
    {"max dim leading integer", 8, 16384, 16384, "4096px", nullptr, "0", 4, 4, 0, GL_CLAMP_TEXTURE, "4096"},
    {"max dim not positive", 8, 16384, 16384, "-5", nullptr, "0", 8, 8, 0, 0, ""},
    {"ceiling", 40, 65536, 65536, nullptr, "0", "0", 32, 32, 0, GL_CLAMP_CEILING, "(ceiling ;"},
    {"window automatic", 16, 4096, 4096, nullptr, nullptr, nullptr, 8, 1, 1, GL_CLAMP_TEXTURE,
     "stops at 4x here (GPU max texture 4096, budget 2048 MiB); keeping VRAM at 1x and the displayed area at 8x"},
    {"window forced", 2, 16384, 16384, nullptr, nullptr, "1", 2, 1, 1, 0, "displayed area at 2x"},
    {"window off", 16, 4096, 4096, nullptr, nullptr, "0", 4, 4, 0, GL_CLAMP_TEXTURE, "clamped to 4x"},
    {"scale 1 never windowed", 1, 16384, 16384, nullptr, nullptr, "1", 1, 1, 0, 0, ""},
    {"non-positive limits skipped", 4, 0, -1, nullptr, nullptr, nullptr, 4, 4, 0, 0, ""},
};

TEST(GlSizing, TheTableOfLimitsBudgetsAndWindows)
{
    for (const SizingCase& c : kSizing) {
        SCOPED_TRACE(c.what);
        // The texture limit also fills the two fields after the renderbuffer one, so a row can set
        // only those two limits apart.
        const GlSizing s = gl_sizing_decide({c.req, c.tex, c.rb, c.tex, c.tex, c.max_dim, c.budget, c.hires});
        EXPECT_EQ(s.out_scale, c.out_scale);
        EXPECT_EQ(s.hr_scale, c.hr_scale);
        EXPECT_EQ(s.hiw, c.hiw);
        EXPECT_EQ(s.clamp_reason, c.reason);
        // Rows without a text need their own check, because a search for an empty string succeeds
        // in any line.
        if (c.line_has[0])
            EXPECT_NE(std::string(s.line).find(c.line_has), std::string::npos) << s.line;
        else
            EXPECT_STREQ(s.line, "");
    }
}

TEST(GlSizing, BudgetTextIsDigitsOnlyWithinItsLimit)
{
    constexpr uint64_t kMiB = 1024ull * 1024ull;
    EXPECT_EQ(gl_sizing_budget(nullptr), 2048 * kMiB);
    EXPECT_EQ(gl_sizing_budget(""), 2048 * kMiB);
    EXPECT_EQ(gl_sizing_budget("0"), 0u);
    EXPECT_EQ(gl_sizing_budget("512"), 512 * kMiB);
    // 16777216 MiB is the largest budget accepted; one more falls back to the default instead of
    // being cut down to the limit.
    EXPECT_EQ(gl_sizing_budget("16777216"), 16777216ull * kMiB);
    EXPECT_EQ(gl_sizing_budget("16777217"), 2048 * kMiB);
    EXPECT_EQ(gl_sizing_budget(" 5"), 2048 * kMiB);
}

// The reporting callback receives only the text and its lambda captures nothing, so the lines are
// collected at namespace scope and cleared when the test starts.
std::vector<std::string> g_lines;

TEST(GlSizing, AllocationStepsDownOneScaleAtATime)
{
    g_lines.clear();
    int scale = 6, retries = 0;
    // Returns 1 for success: 6x fails and 5x is accepted, which makes one retry and one reported
    // line.
    auto fails_above_5 = [](int s, void*) { return s <= 5 ? 1 : 0; };
    ASSERT_EQ(gl_sizing_allocate(&scale, fails_above_5, nullptr, &retries,
                                 [](const char* l) { g_lines.push_back(l); }),
              1);
    EXPECT_EQ(scale, 5);
    EXPECT_EQ(retries, 1);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "kelvanite: GL hr surface 6144x3072 (6x) failed to allocate; retrying at 5x\n");

    // When nothing can be allocated, 3x, 2x and 1x are each tried: two retries, then 0. The null
    // callback shows that reporting is optional.
    scale = 3, retries = 0;
    EXPECT_EQ(gl_sizing_allocate(&scale, [](int, void*) { return 0; }, nullptr, &retries, nullptr), 0);
    EXPECT_EQ(retries, 2);
}

TEST(GlBatchPolicy, KeysAndDrawAloneFlags)
{
    struct Case {
        int mode, check, bank;
        int32_t lle_key;
        int lle_alone;
        int32_t hle_key;
        int hle_alone;
    };
    // Modes 0 and 3 share key 4 under both policies. Mode -1 keeps its own key under LLE, but
    // under HLE it joins key 4 unless check is set. Without a bank, LLE draws modes 0, 2 and 3
    // alone, while HLE does so only for mode 2.
    const Case cases[] = {
        {-1, 0, 0, -1, 0, 4, 0}, {0, 0, 1, 4, 0, 4, 0}, {0, 0, 0, 4, 1, 4, 0}, {2, 0, 1, 2, 0, 2, 0},
        {1, 1, 1, 1, 0, 1, 0},   {-1, 1, 0, -1, 0, -1, 0}, {2, 0, 0, 2, 1, 2, 1}, {3, 0, 0, 4, 1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "," << c.check << "," << c.bank);
        const uint64_t l = gl_batch_policy_lle(c.mode, c.check, c.bank);
        const uint64_t h = gl_batch_policy_hle(c.mode, c.check, c.bank);
        EXPECT_EQ(gl_batch_key(l), c.lle_key);
        EXPECT_EQ(gl_batch_alone(l), c.lle_alone);
        EXPECT_EQ(gl_batch_key(h), c.hle_key);
        EXPECT_EQ(gl_batch_alone(h), c.hle_alone);
        // Compares the whole packed value, not just key and flag, so classification must be the
        // LLE policy itself, as the name below also says.
        EXPECT_EQ(gl_batch_classify(c.mode, c.check, c.bank), l);
    }
    EXPECT_STREQ(gl_batch_policy_name(), "LLE");
}

TEST(GlBatch, TexturedBreakReasonsInTheirOrder)
{
    const GlTexKey base{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        void (*change)(GlTexKey&);
        int check, twin_batching, bloom;
        int reason;
    };
    // -1 means the batch goes on. When several fields differ the earlier reason wins: alone
    // together with blend gives 0, not 1. The check argument makes a filter change break the batch
    // and overrides window batching, so a changed window gives 5 again.
    const Case cases[] = {
        {"same key", [](GlTexKey&) {}, 0, 0, 0, -1},
        {"bank texture", [](GlTexKey& k) { k.bank_tex = 5; }, 0, 0, 0, 0},
        {"hd texture", [](GlTexKey& k) { k.hd_tex = 2; }, 0, 0, 0, 0},
        {"drawn alone", [](GlTexKey& k) { k.alone = 1; }, 0, 0, 0, 0},
        {"alone before blend", [](GlTexKey& k) { k.alone = 1, k.blend = 4; }, 0, 0, 0, 0},
        {"blend", [](GlTexKey& k) { k.blend = 4; }, 0, 0, 0, 1},
        {"set mask", [](GlTexKey& k) { k.mask = 1; }, 0, 0, 0, 2},
        {"filter with check", [](GlTexKey& k) { k.filter = 1; }, 1, 0, 0, 3},
        {"filter without check", [](GlTexKey& k) { k.filter = 1; }, 0, 0, 0, -1},
        {"gate", [](GlTexKey& k) { k.gate = 1; }, 0, 0, 0, 4},
        {"window", [](GlTexKey& k) { k.twin = 0x21; }, 0, 0, 0, 5},
        {"window batched", [](GlTexKey& k) { k.twin = 0x21; }, 0, 1, 0, -1},
        {"window batched but checked", [](GlTexKey& k) { k.twin = 0x21; }, 1, 1, 0, 5},
        {"depth", [](GlTexKey& k) { k.depth = 1; }, 0, 0, 0, 7},
        {"bloom flag with bloom", [](GlTexKey& k) { k.b3d = 1; }, 0, 0, 1, 7},
        {"bloom flag without bloom", [](GlTexKey& k) { k.b3d = 1; }, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row changes a fresh copy of the base key, so no difference carries over into the
        // next row.
        GlTexKey next = base;
        c.change(next);
        EXPECT_EQ(gl_tex_batch_break(base, next, c.check, c.twin_batching, c.bloom), c.reason);
    }
}

TEST(GlApi, VersionStringsOfDrivers)
{
    // The result is major * 10 + minor, with any "OpenGL ES" prefix skipped. A text without a
    // minor number, such as "4", gives 0, as does null.
    EXPECT_EQ(gl_api_parse_version("4.5 (Core Profile) Mesa 22.3.6"), 45);
    EXPECT_EQ(gl_api_parse_version("3.3.0 NVIDIA 535.1"), 33);
    EXPECT_EQ(gl_api_parse_version("OpenGL ES 3.2 Mesa"), 32);
    EXPECT_EQ(gl_api_parse_version("garbage"), 0);
    EXPECT_EQ(gl_api_parse_version("4"), 0);
    EXPECT_EQ(gl_api_parse_version(nullptr), 0);
}

// GLX answers every name: a 2.1 context must not count 3.x entry points.
const char* g_version = "2.1 Mesa";
// Answers every query with the current g_version, read at call time, so reassigning that pointer
// is enough to change the context's version between loads.
const unsigned char* fake_get_string(unsigned) { return reinterpret_cast<const unsigned char*>(g_version); }
// Integer queries yield 0, so the loads below can differ only through the version string.
void fake_get_integerv(unsigned, int* v) { *v = 0; }
// Serves only as a non-null address. Its signature does not match the real entries, so it must not
// be called through their types.
void any_entry() {}

void* every_name(const char* name)
{
    if (std::string(name) == "glGetString") return reinterpret_cast<void*>(fake_get_string);
    if (std::string(name) == "glGetIntegerv") return reinterpret_cast<void*>(fake_get_integerv);
    return reinterpret_cast<void*>(any_entry);
}

TEST(GlApi, APointerForEveryNameIsNotPresence)
{
    const char* missing = nullptr;
    g_version = "2.1 Mesa";
    EXPECT_EQ(gl_api_load(every_name, &missing), 0);
    // glGetStringi belongs to GL 3.0, so it counts as missing at 2.1 although the lookup returned
    // a pointer. The failed load must also leave the table empty.
    EXPECT_STREQ(missing, "glGetStringi");
    EXPECT_TRUE(gl_api_empty());
    // 3.1: everything up to the 3.0 entries, then the blend-extended one is missing
    g_version = "3.1 Mesa";
    EXPECT_EQ(gl_api_load(every_name, &missing), 0);
    EXPECT_STREQ(missing, "glBindFragDataLocationIndexed");
    g_version = "3.3 Mesa";
    EXPECT_EQ(gl_api_load(every_name, &missing), 1);
    // A successful load resets the name that the previous failure left here.
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(gl.QueryCounter, nullptr);
    // The table is global and now holds fake pointers, so it is emptied before other tests can
    // call through it.
    gl_api_clear();
}

} // namespace
