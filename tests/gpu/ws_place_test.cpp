// X-squash placement numbers and the 4:3 scene decision: rounding halves
// away from zero, edge anchors, stretched spans, fixed sprites; the 3D
// evidence latch, the movie test and the retained-scene hold.
#include <vector>

#include "core/diag_sink.h"
#include "devices/mdec/mdec_internal.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_place.h"
#include "gpu/ws_tags.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

// The node header goes here and its packet starts one word later, so tags name kNode while GP0's
// source address is kNode + 4.
constexpr uint32_t kNode = 0x80120000u;
constexpr uint32_t kGate = 0x80130000u;

class WsPlace : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        gpu_ws_set_full_2d(1);
        // The squash is (4/3) / (16/9) = 3/4, the factor behind the placement numbers in this
        // fixture's tests.
        gpu_ws_configure(16, 9, 0, 0, 1);  // S = 3/4
    }
    // Puts one packet where both sides look for it: in guest RAM behind a header with the word
    // count in the top byte and 0xFFFFFF as the link, and in the GP0 command buffer as if it were
    // about to be drawn. Call it before tagging, because a word-matched tag relates the node in
    // RAM to the words GP0 executes.
    void packet(const std::vector<uint32_t>& words) {
        ram_set_word(kNode, ((uint32_t)words.size() << 24) | 0xFFFFFF);
        for (size_t i = 0; i < words.size(); ++i) ram_set_word(kNode + 4 + 4 * (uint32_t)i, words[i]);
        gpu::fifo.gp0_cmd_source_addr = kNode + 4;
        gpu::fifo.gp0_words_needed = (int32_t)words.size();
        for (size_t i = 0; i < words.size(); ++i) gpu::fifo.gp0_cmd_buf[i] = words[i];
    }
};

const std::vector<uint32_t> kQuad = {0x28101010u, 0x00100010u, 0x00100020u, 0x00200010u, 0x00200020u};
const std::vector<uint32_t> kRect = {0x60101010u, 0x00100010u, 0x00100010u};

TEST_F(WsPlace, PlainScreenTagRoundsHalvesAwayFromZero) {
    packet(kQuad);
    gpu_ws_tag_screen_prim(kNode, 0);
    // With anchor 0 the result is x * 3/4. -3 gives -2.25 and so -2, while -2 gives -1.5, which
    // goes to -2 and not to -1. The matching positive rows show that the rounding is symmetric
    // about zero.
    struct Case {
        int32_t x, out;
    } cases[] = {{-3, -2}, {3, 2}, {-2, -2}, {2, 2}, {-1, -1}, {100, 75}, {0, 0}};
    for (const Case& c : cases) {
        int32_t xs[4] = {c.x, c.x, c.x, c.x};
        ws_screen_transform_quad(xs);
        EXPECT_EQ(xs[0], c.out) << c.x;
    }
}

TEST_F(WsPlace, StretchedSpanLandsOnItsSquashedEnds) {
    packet(kQuad);
    // The span's ends are squashed about anchors 0 and 320: 100 becomes 75, and 200 becomes 320 -
    // 120 * 3/4 = 230. Points between are interpolated over the new width of 155, so 150 gives 75
    // + 77.5, rounded to 153, and 120 gives 75 + 31 = 106.
    gpu_ws_tag_stretched_prim(kNode, 100, 200, 0, 320);
    int32_t xs[4] = {100, 150, 200, 120};
    ws_screen_transform_quad(xs);
    EXPECT_EQ(xs[0], 75);
    EXPECT_EQ(xs[1], 153);
    EXPECT_EQ(xs[2], 230);
    EXPECT_EQ(xs[3], 106);
}

TEST_F(WsPlace, ExplicitHudAnchorsKeepTheEdges) {
    struct Case {
        // Side -1 anchors at 0, side 1 at 320 and side 0 at the centre, 160. For side 1, x 300 is
        // 20 short of the edge, which shrinks to 15 and gives 305; for side 0, x 200 gives 160 +
        // 30 = 190. The width 16 becomes 12 in each row.
        int32_t side, x, out_x, out_w;
    } cases[] = {{-1, 100, 75, 12}, {1, 300, 305, 12}, {0, 160, 160, 12}, {0, 200, 190, 12}};
    for (const Case& c : cases) {
        packet(kRect);
        gpu_ws_tag_hud_prim(kNode, c.side);
        int32_t x = c.x, y = 16, w = 16, h = 16;
        EXPECT_EQ(ws_auto_ui_transform_rect(&x, &y, &w, &h), 1) << c.side;
        EXPECT_EQ(x, c.out_x) << c.side << " " << c.x;
        EXPECT_EQ(w, c.out_w);
        EXPECT_EQ(y, 16);
    }
    // projected: a centre-squashed element moved to squash about the right edge
    packet(kRect);
    gpu_ws_tag_hud_prim_projected(kNode, 1);
    // The incoming x is 265, already squashed about the centre. Moving the anchor from 160 to 320
    // adds 160 * (1 - 3/4) = 40, which gives 305, the same place side 1 gives for an unsquashed
    // 300.
    int32_t x = 160 + (300 - 160) * 3 / 4, y = 0, w = 8, h = 8;
    ASSERT_EQ(ws_auto_ui_transform_rect(&x, &y, &w, &h), 1);
    EXPECT_EQ(x, 305);
    EXPECT_EQ(w, 8) << "the projection already sized it";
}

TEST_F(WsPlace, FixedSpritesAnchorByPosition) {
    // The fourth argument turns the fixed HUD sprites on; the same call with 0 further down makes
    // the transform decline.
    gpu_ws_configure(16, 9, 0, 1, 1);
    gpu::fifo.gp0_cmd_source_addr = 0xFFFFFFFFu;  // from the FIFO: no tag, no item
    struct Case {
        // The position picks the anchor: 90 still belongs to the left edge (67.5, rounded to 68),
        // 100 already to the centre (160 - 45 = 115), and 304 to the right edge (320 - 12 = 308).
        // For 150 the offset from the centre is -7.5, which rounds to -8 and gives 152, so it is
        // the offset that is rounded and not the final position.
        int32_t x, out_x;
    } cases[] = {{0, 0}, {90, 68}, {100, 115}, {304, 308}, {150, 152}};
    for (const Case& c : cases) {
        int32_t x = c.x, y = 0, h = 16;
        // The return value is the squashed width, 16 * 3/4 = 12. A return of 0 means the sprite
        // was not handled, and x then keeps its value.
        EXPECT_EQ(ws_sprt_fixed_transform(&x, &y, 16, &h), 12) << c.x;
        EXPECT_EQ(x, c.out_x) << c.x;
    }
    gpu_ws_configure(16, 9, 0, 0, 1);
    int32_t x = 100, y = 0, h = 16;
    EXPECT_EQ(ws_sprt_fixed_transform(&x, &y, 16, &h), 0) << "HUD sprites off";
    EXPECT_EQ(x, 100);
}

// Fixture for the choice between a wide and a 4:3 picture. The gate word is made to match, so game
// mode is on and the tests can vary the evidence, the movie state and the retained scene one at a
// time.
class WsDecision : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        ram_set_word(kGate, 7);
        const uint32_t v = 7;
        gpu_ws_configure(16, 9, 0, 0, 1);
        gpu_ws_set_gameplay_state_gate(kGate, &v, 1);  // game mode on
    }
    // The decoder stamp and the predicate are global, so both are put back here; otherwise a later
    // test could see a movie or a held scene it did not set up.
    void TearDown() override {
        mdec_last_color_decode_cycle = -1;
        psx_mod_set_retained_scene_predicate(nullptr);
        WsTest::TearDown();
    }
    // Sets the frame counter before asking, since evidence ages and the per-frame cache are
    // measured against it. Returns true for a 4:3 picture.
    bool at(uint64_t f) {
        s_frame_count = f;
        return gpu_ws_present_native_43() != 0;
    }
    // Static because the predicate is installed as a plain function pointer and cannot reach a
    // fixture object. The value outlives a test, so a test that installs the predicate sets it
    // first.
    static int s_retained;
    static int retained() { return s_retained; }
};
int WsDecision::s_retained = 0;

TEST_F(WsDecision, OffAndNoGameModeAndNoEvidence) {
    gpu_ws_configure(16, 9, 0, 0, 0);
    EXPECT_FALSE(at(1000)) << "widescreen off";
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_TRUE(at(1001)) << "no 3D evidence: 4:3";
    ws_sust_ovh_stamp = 1002;
    EXPECT_FALSE(at(1002));
    ram_set_word(kGate, 8);
    // Frame 1002 is asked twice with different answers: a changed gate word takes effect at once,
    // within the same frame.
    EXPECT_TRUE(at(1002)) << "game mode 0, whatever the evidence";
}

TEST_F(WsDecision, LatchHoldsTheWideSceneSixFramesAfterItsEvidence) {
    ws_sust_ovh_stamp = 1000;
    for (uint64_t f = 1000; f <= 1006; ++f) EXPECT_FALSE(at(f)) << f << ": overhang within 6 frames";
    // The overhang stamp of 1000 counts up to 1006, and the latch then holds for another six
    // frames, 1007 to 1012. Frame 1013 is the first that falls back to 4:3.
    for (uint64_t f = 1007; f <= 1012; ++f) EXPECT_FALSE(at(f)) << f << ": latch held";
    EXPECT_TRUE(at(1013));
    EXPECT_TRUE(at(1014));
    // recent world-3D projection keeps an on latch, but does not turn it on
    ws_sust_ovh_stamp = 1020;
    EXPECT_FALSE(at(1020));
    // Without the projection the stamp of 1020 would run out after 1032. Noting 64 vertices in
    // each frame carries the latch on to 1040.
    for (uint64_t f = 1021; f <= 1040; ++f) {
        psx_ws_note_gte_project(64);
        EXPECT_FALSE(at(f)) << f;
    }
    ws_sust_ovh_stamp = 1000 - 1000;
    // Clearing the configuration also drops the mode and the gate, so both are set again below.
    // The overhang stamp is now 0, far too old at frame 1100, which leaves the projection as the
    // one input under test.
    gpu_ws_clear_config();
    ram_set_word(kGate, 7);
    const uint32_t v = 7;
    gpu_ws_configure(16, 9, 0, 0, 1);
    gpu_ws_set_gameplay_state_gate(kGate, &v, 1);
    // The frame is set before the projection is noted, because the note is stamped with the
    // current frame.
    s_frame_count = 1100;
    psx_ws_note_gte_project(64);
    EXPECT_TRUE(at(1100)) << "projection alone is not evidence";
}

TEST_F(WsDecision, MovieFramesAreShownAt43) {
    ws_sust_ovh_stamp = 1000;
    EXPECT_FALSE(at(1000));
    gpu_write_gp1(0x08000011u);  // 24-bit colour
    EXPECT_TRUE(at(1001));
    gpu_write_gp1(0x08000001u);
    EXPECT_TRUE(at(1001)) << "cached for the frame";
    EXPECT_FALSE(at(1002));
    // The overhang stamp of 1000 is still fresh at frame 1003, so without this decode the answer
    // would be wide. Setting the stamp to the current cycle makes the decode look as recent as
    // possible.
    mdec_last_color_decode_cycle = (int64_t)psx_cycle_count;
    EXPECT_TRUE(at(1003)) << "the motion decoder ran";
}

TEST_F(WsDecision, RetainedSceneHoldsItsAnswer) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    psx_mod_set_retained_scene_predicate(retained);
    // From here the predicate's value steers the answer: 0 decides normally, 1 holds the earlier
    // answer, and 2 holds it for as long as the display start stays the same.
    s_retained = 1;
    ws_sust_ovh_stamp = 1000;
    EXPECT_FALSE(at(1000)) << "wide when first held";
    EXPECT_FALSE(at(1030)) << "held although the evidence is gone";
    s_retained = 2;
    EXPECT_FALSE(at(1031)) << "2 keeps the value while the buffer stays";
    gpu_write_gp1(0x05000000u | (240u << 10));  // another displayed buffer
    EXPECT_TRUE(at(1032)) << "fresh result";
    gpu_write_gp1(0x05000000u);
    s_retained = 1;
    ws_sust_ovh_stamp = 1040;
    EXPECT_TRUE(at(1040)) << "1 answers the value held since 1032";
    // The stamp of 1040 is one frame old at 1041 and would normally give a wide picture. Releasing
    // a held 4:3 scene discards it, so a new stamp is needed at 1042.
    s_retained = 0;
    EXPECT_TRUE(at(1041)) << "leaving a held 4:3 scene forgets the evidence";
    ws_sust_ovh_stamp = 1042;
    EXPECT_FALSE(at(1042)) << "fresh evidence";
    s_retained = 1;
    EXPECT_FALSE(at(1043));
    gpu_write_gp1(0x08000011u);  // a movie starts: true and disarmed
    EXPECT_TRUE(at(1044));
    // The stamp of 1042 is three frames old at 1045 and the movie mode is off again, so a normal
    // decision would be wide. The 4:3 answer shows that the hold was armed anew with the movie's
    // value.
    gpu_write_gp1(0x08000001u);
    EXPECT_TRUE(at(1045)) << "the movie's value is held now";
}

}  // namespace
