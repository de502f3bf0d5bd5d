// The VR interface without a runtime: record layouts, surface checks, and
// the inactive answers with their sequences.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>


#include "gpu/vr_openxr.h"

namespace {

// Drives the VR interface in a build that reports its runtime as not compiled, so calls that need
// a session answer 0 while record checks and sequence counters still work. The fixture resets the
// interface before and after a test, because its counters and statistics live outside the test
// object and would carry over. Surfaces start from one valid record that the cases then spoil, and
// input and hand records must carry their exact size before a call fills them.
class VrInterface : public ::testing::Test {
protected:
    void SetUp() override { psx_openxr_reset(); }
    void TearDown() override { psx_openxr_reset(); }
};

// Builds a record that passes validation, with an identity orientation and unit scale, so a case
// that changes one field tests that field alone. The pixel pointer is only borrowed, and the
// caller's array has to outlive the record.
PsxOpenXrEyeSurface valid_surface(const uint8_t* pixels)
{
    PsxOpenXrEyeSurface s{};
    s.size = 64;
    s.eye = 1;
    s.width = 2;
    s.height = 2;
    s.flag = 1;
    s.orientation[3] = 1.0f;
    s.scale[0] = s.scale[1] = 1.0f;
    s.pixels = pixels;
    return s;
}

// Callers put these byte counts in the size field, and the tests below show 63, 95 and 239 being
// refused, so a layout change breaks callers as well as this test.
TEST(VrRecords, SizesCallersRelyOn)
{
    EXPECT_EQ(sizeof(PsxOpenXrEyeSurface), 64u);
    EXPECT_EQ(sizeof(PsxOpenXrInput), 96u);
    EXPECT_EQ(sizeof(PsxOpenXrHands), 240u);
    EXPECT_EQ(sizeof(PsxOpenXrView), 176u);
}

TEST_F(VrInterface, SurfaceValidation)
{
    const uint8_t px[16] = {};
    struct Case {
        const char* what;
        void (*edit)(PsxOpenXrEyeSurface&);
        int valid;
    };
    // Cases sit in pairs around the limits. A squared norm of 1.008 passes and 1.010 fails, a
    // distance of 100 passes with either sign in mind and 100.5 fails, 1024 pixels pass and 1025
    // fail. NaN needs its own row because ordinary comparisons with it are false.
    const Case cases[] = {
        {"as built", [](PsxOpenXrEyeSurface&) {}, 1},
        {"norm 1.004^2", [](PsxOpenXrEyeSurface& s) { s.orientation[3] = 1.004f; }, 1},
        {"norm 1.005^2", [](PsxOpenXrEyeSurface& s) { s.orientation[3] = 1.005f; }, 0},
        {"position 100", [](PsxOpenXrEyeSurface& s) { s.position[2] = -100.0f; }, 1},
        {"position 100.5", [](PsxOpenXrEyeSurface& s) { s.position[1] = 100.5f; }, 0},
        {"position NaN", [](PsxOpenXrEyeSurface& s) { s.position[0] = NAN; }, 0},
        {"orientation inf", [](PsxOpenXrEyeSurface& s) { s.orientation[0] = INFINITY; }, 0},
        {"width 1025", [](PsxOpenXrEyeSurface& s) { s.width = 1025; }, 0},
        {"width 0", [](PsxOpenXrEyeSurface& s) { s.width = 0; }, 0},
        {"height 0", [](PsxOpenXrEyeSurface& s) { s.height = 0; }, 0},
        {"height 1024", [](PsxOpenXrEyeSurface& s) { s.height = 1024; }, 1},
        {"eye 2", [](PsxOpenXrEyeSurface& s) { s.eye = 2; }, 0},
        {"flag 2", [](PsxOpenXrEyeSurface& s) { s.flag = 2; }, 0},
        {"scale 0.0005", [](PsxOpenXrEyeSurface& s) { s.scale[0] = 0.0005f; }, 0},
        {"scale 0.001", [](PsxOpenXrEyeSurface& s) { s.scale[1] = 0.001f; }, 1},
        {"scale 2.5", [](PsxOpenXrEyeSurface& s) { s.scale[1] = 2.5f; }, 0},
        {"size 63", [](PsxOpenXrEyeSurface& s) { s.size = 63; }, 0},
        {"no pixels", [](PsxOpenXrEyeSurface& s) { s.pixels = nullptr; }, 0},
    };
    for (const Case& c : cases) {
        // A fresh record for each row keeps one edit from leaking into the next.
        PsxOpenXrEyeSurface s = valid_surface(px);
        c.edit(s);
        EXPECT_EQ(psx_openxr_surface_valid(&s), c.valid) << c.what;
    }
    EXPECT_EQ(psx_openxr_surface_valid(nullptr), 0);
}

TEST_F(VrInterface, ValidSurfaceIsRefusedWithoutAFrameAndNothingCounts)
{
    const uint8_t px[16] = {1, 2, 3};
    PsxOpenXrEyeSurface s = valid_surface(px);
    // The record is valid, so the 0 comes from having no open frame. Such a refusal is counted
    // neither as an upload nor as a failure.
    EXPECT_EQ(psx_openxr_surface(&s), 0);
    PsxOpenXrEyeSurface got{};
    EXPECT_EQ(psx_openxr_surface_get(0, &got), 0);
    EXPECT_EQ(psx_openxr_surface_get(1, &got), 0);
    PsxOpenXrStats st{};
    psx_openxr_stats(&st);
    EXPECT_EQ(st.surface_uploads, 0u);
    EXPECT_EQ(st.surface_failures, 0u);
}

TEST_F(VrInterface, EnablingIsRefusedAndNoSessionBecomesActive)
{
    PsxOpenXrStats st{};
    psx_openxr_stats(&st);
    EXPECT_EQ(st.stage, nullptr) << "untouched: no stage";
    EXPECT_EQ(psx_openxr_enable(1), 0);
    psx_openxr_stats(&st);
    // The failed enable is what fills in the stage text; after a reset the pointer is null, so it
    // has to be checked before the string compare.
    ASSERT_NE(st.stage, nullptr);
    EXPECT_STREQ(st.stage, "not_compiled");
    EXPECT_EQ(st.enabled, 0u);
    // The OR is 0 only if every one of these flags is 0.
    EXPECT_EQ(st.running | st.tracking | st.frame_open | st.initialized | st.compiled, 0u);
    EXPECT_EQ(psx_openxr_enable(0), 1);
    for (uint32_t w : {0u, 320u, 1024u}) EXPECT_EQ(psx_openxr_session_active(w, w / 2), 0);
    EXPECT_EQ(psx_openxr_begin(320, 240), 0);
    EXPECT_EQ(psx_openxr_end(1, nullptr, nullptr), 0);
    EXPECT_EQ(psx_openxr_interp_gate(1, 1, 1, 1), 1);
    EXPECT_EQ(psx_openxr_interp_gate(1, 1, 0, 1), 0);
}

TEST_F(VrInterface, InputAndHandsSequences)
{
    PsxOpenXrInput in{};
    // The fill pattern makes stale bytes visible: the zeros expected further down must have been
    // written by the call.
    memset(&in, 0x5A, sizeof in);
    in.size = 95;
    EXPECT_EQ(psx_openxr_input(&in), 0);
    EXPECT_EQ(in.size, 95u) << "a refused record is left alone";
    in.size = 96;
    ASSERT_EQ(psx_openxr_input(&in), 1);
    EXPECT_EQ(in.sequence, 1u);
    EXPECT_EQ(in.focused | in.active[0] | in.buttons[1] | in.squeeze_active[1], 0u);
    EXPECT_EQ(in.stick[1][1], 0.0f);
    ASSERT_EQ(psx_openxr_input(&in), 1);
    EXPECT_EQ(in.sequence, 2u);
    PsxOpenXrInput snap{};
    psx_openxr_input_snapshot(&snap);
    // The snapshot repeats the last record byte for byte, sequence 2 included, so taking one does
    // not advance the counter.
    EXPECT_EQ(memcmp(&snap, &in, sizeof in), 0);

    psx_openxr_reset();
    EXPECT_EQ(psx_openxr_recenter(), 1u);
    EXPECT_EQ(psx_openxr_recenter(), 2u);
    PsxOpenXrHands h{};
    h.size = 239;
    EXPECT_EQ(psx_openxr_hands(&h), 0);
    h.size = 240;
    ASSERT_EQ(psx_openxr_hands(&h), 1);
    // This equals the last recenter result, although only one hands call has succeeded.
    EXPECT_EQ(h.sequence, 2u);
    EXPECT_EQ(h.age_ms, 0xFFFFFFFFu);
    EXPECT_EQ(h.pose[1][1].active, 0u);
}

} // namespace
