// Primitive tags: ageing, the slot rule, word matching by mode, argument
// bounds of every tagging call, and coexisting roles.
#include <math.h>

#include <vector>

#include "core/diag_sink.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_tags.h"
#include "psx_memory.h"
#include "overlay/overlay_module_hooks.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

// Calls that tag a node take this address. Sprite tags take the packet address, kNode + 4.
constexpr uint32_t kNode = 0x80120000u;

class WsTags : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        gpu_ws_set_full_2d(1);  // no scene falls back to 4:3 here
        // The sprite-tag calls are handed this cpu, so its word reader is pointed at guest RAM,
        // where the tests put the anchor.
        cpu.read_word = psx_read_word;
    }
    // The packet of an ordering-table node at `node`.
    void lay(uint32_t node, const std::vector<uint32_t>& words) {
        // Writes the header, with the word count in the top byte and 0xFFFFFF as the link, and the
        // packet after it. Lay a node before tagging it, since word-matched tags are bound to the
        // packet's contents.
        ram_set_word(node, ((uint32_t)words.size() << 24) | 0xFFFFFF);
        for (size_t i = 0; i < words.size(); ++i) ram_set_word(node + 4 + 4 * (uint32_t)i, words[i]);
    }
    // GP0 executes the packet of `node` (or these words from it).
    void run(uint32_t node, const std::vector<uint32_t>& words) {
        // Source address, word count and command buffer are set together, because the lookups
        // identify the current primitive by them. RAM is left alone, so a test can execute words
        // that differ from the ones laid out.
        gpu::fifo.gp0_cmd_source_addr = node + 4;
        gpu::fifo.gp0_words_needed = (int32_t)words.size();
        for (size_t i = 0; i < words.size(); ++i) gpu::fifo.gp0_cmd_buf[i] = words[i];
    }
    // Moves the clock the tags age by. It may also go back, which some tests use to make an old
    // entry live again.
    void at_frame(uint64_t f) { s_frame_count = f; }
};

const std::vector<uint32_t> kSprite = {0x74808080u, 0x00200010u, 0x00000000u};  // 8x8 textured sprite
const std::vector<uint32_t> kRect = {0x64808080u, 0x00200010u, 0x00000010u, 0x00100020u};  // 32x16 at u 16
// Corners at 0 and 319 across and 0 and 239 down, so the quad covers the whole 320x240 picture.
const std::vector<uint32_t> kQuad = {0x28101010u, 0, 0x0000013Fu, 0x00EF0000u, 0x00EF013Fu};

TEST_F(WsTags, ScreenTagLivesThreeFrames) {
    gpu_ws_configure(16, 9, 0, 0, 1);
    lay(kNode, kSprite);
    gpu_ws_tag_screen_prim(kNode, 300);
    run(kNode, kSprite);
    // The tag is stamped 1000, so ages 0, 1 and 2 are accepted and age 3, at frame 1003, is not.
    for (uint64_t f : {1000, 1001, 1002}) {
        at_frame(f);
        int32_t a = 0;
        EXPECT_EQ(ws_tagged_anchor(&a), 1) << f;
        EXPECT_EQ(a, 300);
        EXPECT_NE(ws_screen_tag(), nullptr) << f;
    }
    at_frame(1003);
    EXPECT_EQ(psx_ws_prim_is_tagged(), 0);
    at_frame(999);  // a counter set back: the stamp is ahead, stale
    EXPECT_EQ(psx_ws_prim_is_tagged(), 0);
    // a GPU reset frees the tables
    at_frame(1000);
    // The tag holds again although it was judged stale at 1003 and 999, so a failed lookup leaves
    // the entry in place.
    ASSERT_EQ(psx_ws_prim_is_tagged(), 1);
    gpu_reset_state(0);
    // The packet is set up again after the reset, so that the 0 below comes from the missing tag
    // and not from missing GP0 state.
    run(kNode, kSprite);
    EXPECT_EQ(psx_ws_prim_is_tagged(), 0);
}

TEST_F(WsTags, WordMatchedTagsOnlyInXSquashButSpriteTagsInBothModes) {
    for (int mode : {1, 2}) {
        gpu_ws_clear_config();
        gpu_ws_set_full_2d(1);
        // The third argument is the guest address the sprite anchor is read from. With 0 there, as
        // at the end of this test, sprite tags are not stored.
        gpu_ws_configure(16, 9, 0x80130000u, 0, mode);
        // The low half is read as a signed 16-bit number: 0xFFE0 is 65504 - 65536 = -32.
        ram_set_word(0x80130000u, 0xFFE0u);  // anchor -32
        lay(kNode, kSprite);
        gpu_ws_tag_screen_prim(kNode, 10);
        run(kNode, kSprite);
        EXPECT_EQ(psx_ws_prim_is_tagged(), mode == 1) << mode;
        // the same node with other words: a word-matched tag no longer holds
        std::vector<uint32_t> moved = kSprite;
        // Moves x from 16 to 17. One changed word is enough to break the match, although the node
        // is the same.
        moved[1] = 0x00200011u;
        run(kNode, moved);
        EXPECT_EQ(psx_ws_prim_is_tagged(), 0) << mode;
        // a sprite tag on the packet address matches on its key alone
        cpu.gpr[4] = kNode + 4;
        // GP0 still holds the moved words here, which the screen tag just refused. The sprite tag
        // matches all the same, because it compares the packet address and not the contents.
        ws_sprite_tag(&cpu, kNode + 4);
        EXPECT_EQ(psx_ws_prim_is_tagged(), 1) << mode;
        if (mode == 1) {
            int32_t a = 0;
            EXPECT_EQ(ws_tagged_anchor(&a), 1);
            EXPECT_EQ(a, -32);
        }
    }
    // no anchor address: no sprite tag
    gpu_ws_clear_config();
    gpu_ws_configure(16, 9, 0, 0, 1);
    run(kNode, kSprite);
    ws_sprite_tag(&cpu, kNode + 4);
    EXPECT_EQ(psx_ws_prim_is_tagged(), 0);
}

TEST_F(WsTags, TranslatedCodesSpriteTagReachesTheTablesOnlyWithAMode) {
    ram_set_word(0x80130000u, 0x0000012Cu);  // anchor 300
    lay(kNode, kSprite);
    run(kNode, kSprite);
    // The tag call is made before a mode is configured and must leave no trace. The check follows
    // the configure call, so a tag stored by mistake would show up.
    psx_ws_sprite_tag(&cpu, kNode + 4);  // no configuration: the neutral row
    gpu_ws_configure(16, 9, 0x80130000u, 0, 1);
    EXPECT_EQ(psx_ws_prim_is_tagged(), 0);
    psx_ws_sprite_tag(&cpu, kNode + 4);
    int32_t a = 0;
    EXPECT_EQ(ws_tagged_anchor(&a), 1);
    EXPECT_EQ(a, 300);
    // Takes away the full 2D input, so the sprite tag is what keeps game mode on at frame 1000. At
    // 1003 it is three frames old and no longer counts.
    gpu_ws_set_full_2d(0);
    EXPECT_EQ(ws_game_mode(), 1) << "a sprite tag this frame counts as gameplay";
    at_frame(1003);
    EXPECT_EQ(ws_game_mode(), 0);
}

TEST_F(WsTags, ProbeVictims) {
    gpu_ws_configure(16, 9, 0, 0, 1);
    // nine nodes with one home slot: keys 4096 * 4 apart
    auto node = [](int i) { return kNode + 0x4000u * (uint32_t)i; };
    // Makes the node current and then asks for its tag, so a lookup also changes the GP0 state.
    auto tagged = [&](int i) {
        run(node(i), kSprite);
        return psx_ws_prim_is_tagged() == 1;
    };
    for (int i = 0; i < 9; ++i) lay(node(i), kSprite);
    // eight live foreign entries: the newcomer takes the home slot
    for (int i = 0; i < 8; ++i) gpu_ws_tag_screen_prim(node(i), i);
    gpu_ws_tag_screen_prim(node(8), 8);
    // After this the home slot holds node 8, and slots 1 to 7 still hold nodes 1 to 7.
    EXPECT_FALSE(tagged(0)) << "home slot replaced";
    for (int i = 1; i < 9; ++i) EXPECT_TRUE(tagged(i)) << i;
    // all of slots 1..7 stale: the newcomer takes the last of them
    at_frame(1003);
    gpu_ws_tag_screen_prim(node(0), 0);
    EXPECT_TRUE(tagged(0));
    // At 1001 the entries from 1000 are one frame old and count again, which reveals the ones that
    // survived. Node 0 carries the stamp 1003 and would be refused here, so it is checked before
    // the step back.
    at_frame(1001);  // the older entries are live again, the newcomer ahead
    for (int i = 1; i < 7; ++i) EXPECT_TRUE(tagged(i)) << i;
    EXPECT_FALSE(tagged(7)) << "slot 7 was the victim";
    EXPECT_TRUE(tagged(8)) << "the home slot is never examined for age";
}

TEST_F(WsTags, ArgumentBounds) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    lay(kNode, kRect);
    lay(kNode + 0x100, kQuad);
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // can hold the calls themselves.
        void (*tag)();
        bool stored;
    } cases[] = {
        {"tile 0", [] { gpu_ws_tag_tiled_strip(kNode, 0, 16, 0); }, false},
        {"tile 257", [] { gpu_ws_tag_tiled_strip(kNode, 0, 300, 257); }, false},
        {"period below tile", [] { gpu_ws_tag_tiled_strip(kNode, 0, 15, 16); }, false},
        {"period 4097", [] { gpu_ws_tag_tiled_strip(kNode, 0, 4097, 16); }, false},
        {"tile 256 period 4096", [] { gpu_ws_tag_tiled_strip(kNode, 0, 4096, 256); }, true},
        {"span empty", [] { gpu_ws_tag_stretched_prim(kNode, 200, 200, 0, 320); }, false},
        {"unaligned node", [] { gpu_ws_tag_screen_prim(kNode + 2, 0); }, false},
        {"node -4", [] { gpu_ws_tag_screen_prim(0xFFFFFFFCu, 0); }, false},
    };
    // Clearing the configuration drops the stored tags as well. Without it, the tag accepted for
    // tile 256 would still be found in the refused rows after it. The tile limits shown are 1 to
    // 256, with a period from the tile size up to 4096.
    for (const Case& c : cases) {
        gpu_ws_clear_config();
        gpu_ws_set_full_2d(1);
        gpu_ws_configure(16, 9, 0, 0, 1);
        c.tag();
        run(kNode, kRect);
        EXPECT_EQ(psx_ws_prim_is_tagged(), c.stored ? 1 : 0) << c.what;
    }
    // packet-keyed kinds in native-wide 16:9, read back through their lookups
    struct Packet {
        const char* what;
        void (*tag)();
        const WsPacketTagEx* (*lookup)();
        bool stored;
    } packets[] = {
        {"radial 0.5", [] { gpu_ws_tag_radial_screen_mask_quad(kNode + 0x100, 0.5f); }, ws_radial_mask_tag, false},
        {"radial 65", [] { gpu_ws_tag_radial_screen_mask_quad(kNode + 0x100, 65.0f); }, ws_radial_mask_tag, false},
        {"radial inf", [] { gpu_ws_tag_radial_screen_mask_quad(kNode + 0x100, INFINITY); }, ws_radial_mask_tag,
         false},
        {"radial nan", [] { gpu_ws_tag_radial_screen_mask_quad(kNode + 0x100, NAN); }, ws_radial_mask_tag, false},
        {"radial 64", [] { gpu_ws_tag_radial_screen_mask_quad(kNode + 0x100, 64.0f); }, ws_radial_mask_tag, true},
        {"repeat 0", [] { gpu_ws_tag_repeat_rect(kNode, 0); }, ws_repeat_rect_tag, false},
        {"repeat 4097", [] { gpu_ws_tag_repeat_rect(kNode, 4097); }, ws_repeat_rect_tag, false},
        {"repeat 64", [] { gpu_ws_tag_repeat_rect(kNode, 64); }, ws_repeat_rect_tag, true},
        {"background rect", [] { gpu_ws_tag_background_prim(kNode); }, ws_background_tag, true},
        {"background quad", [] { gpu_ws_tag_background_prim(kNode + 0x100); }, ws_background_tag, true},
    };
    for (const Packet& c : packets) {
        gpu_ws_clear_config();
        gpu_ws_set_full_2d(1);
        gpu_ws_configure(16, 9, 0, 0, 2);
        c.tag();
        // The row's text picks the node: names with "radial" or "quad" run the quad at kNode +
        // 0x100, the others the rectangle. A new row that tags the quad needs one of these words
        // in its name, or the lookup is made on the wrong packet.
        const bool quad = strstr(c.what, "radial") || strstr(c.what, "quad");
        run(quad ? kNode + 0x100 : kNode, quad ? kQuad : kRect);
        EXPECT_EQ(c.lookup() != nullptr, c.stored) << c.what;
    }
    // repeat rectangles: width 257, u + width 257, height 512 are refused
    for (uint32_t size_uv : {0x00010101u, 0x000100F2u, 0x02000010u}) {
        gpu_ws_clear_config();
        gpu_ws_configure(16, 9, 0, 0, 2);
        std::vector<uint32_t> r = kRect;
        // This value just selects the case and is not written as a size. The width used is 241,
        // which is within the limit by itself, so the refusal must come from the sum 16 + 241 =
        // 257.
        if (size_uv == 0x000100F2u) {
            r[2] = 0x00000010u;  // u 16
            r[3] = 0x000100F1u;  // width 241: u + w = 257
        } else {
            r[3] = size_uv;
        }
        lay(kNode, r);
        // A period of 64 was accepted for the plain rectangle above, so a refusal here is due to
        // the rectangle's size.
        gpu_ws_tag_repeat_rect(kNode, 64);
        run(kNode, r);
        EXPECT_EQ(ws_repeat_rect_tag(), nullptr) << std::hex << r[3];
    }
}

TEST_F(WsTags, PolylinesFillsAndTransfersAreNotTagged) {
    gpu_ws_configure(16, 9, 0, 0, 1);
    // The first words are a polyline (0x48), a fill (0x02) and a transfer to video memory (0xA0).
    for (uint32_t first : {0x48FFFFFFu, 0x02000000u, 0xA0000000u}) {
        lay(kNode, {first, 0, 0x00100010u, 0x50005000u});
        gpu_ws_tag_screen_prim(kNode, 0);
        gpu_ws_tag_hud_prim(kNode, -1);
        run(kNode, {first, 0, 0x00100010u});
        EXPECT_EQ(psx_ws_prim_is_tagged(), 0) << std::hex << first;
    }
    WsTagStats hud{};
    // Three HUD calls, one per packet, all counted and all rejected. The screen-tag calls do not
    // enter these numbers, and a null second argument skips the background counters.
    gpu_ws_get_tag_stats(&hud, nullptr);
    EXPECT_EQ(hud.tag_calls, 3u);
    EXPECT_EQ(hud.tag_rejected, 3u);
}

TEST_F(WsTags, HudAnchorCountsHitsStaleAndGuardMismatches) {
    gpu_ws_configure(4, 3, 0, 0, 1);  // 1:1: refused
    lay(kNode, kSprite);
    // At 4:3 the scale is 1:1 and the call stores nothing, but it still counts as a call and as a
    // rejection. The later configure call keeps the counters.
    gpu_ws_tag_hud_prim(kNode, 5);
    gpu_ws_configure(16, 9, 0, 0, 1);
    gpu_ws_tag_hud_prim_projected(kNode, 5);
    run(kNode, kSprite);
    int32_t side = 0, projected = 0;
    EXPECT_EQ(ws_explicit_hud_anchor_ex(&side, &projected), 1);
    // The side was given as 5 and comes back as 1: its sign is kept, not its size.
    EXPECT_EQ(side, 1);
    EXPECT_EQ(projected, 1);
    std::vector<uint32_t> moved = kSprite;
    // Flips the lowest bit of x, from 16 to 17, so the node is found but its words no longer
    // agree. This raises the guard mismatch count and not the stale count.
    moved[1] ^= 1;
    run(kNode, moved);
    EXPECT_EQ(ws_explicit_hud_anchor_ex(&side, &projected), 0);
    at_frame(1003);
    run(kNode, kSprite);
    EXPECT_EQ(ws_explicit_hud_anchor_ex(&side, &projected), 0);
    WsTagStats hud{}, bg{};
    gpu_ws_get_tag_stats(&hud, &bg);
    // The three lookups end in three different counters: one hit, one mismatch, one stale. The
    // failed lookup at 1003 leaves the last hit frame at 1000.
    EXPECT_EQ(hud.tag_calls, 2u);
    EXPECT_EQ(hud.tag_rejected, 1u);
    EXPECT_EQ(hud.hit, 1u);
    EXPECT_EQ(hud.guard_mismatch, 1u);
    EXPECT_EQ(hud.stale, 1u);
    EXPECT_EQ(hud.last_tag_frame, 1000u);
    EXPECT_EQ(hud.last_hit_frame, 1000u);
    EXPECT_EQ(bg.tag_calls, 0u);
}

TEST_F(WsTags, RolesCoexistWithinAFrame) {
    // Roles are keyed by the physical address of the node itself, not of its packet.
    const uint32_t key = kNode & 0x1FFFFFu;
    // Searches the role table directly: four slots from the home slot key >> 2, wrapped by the
    // mask, which needs a power-of-two table size. Returns null when the key is in none of them.
    // It points into the live table, so the tests call it again after each change.
    auto role = [&]() -> const WsPrimitiveRole* {
        for (uint32_t k = 0; k < 4; ++k) {
            const WsPrimitiveRole& e = ws_primitive_roles[((key >> 2) + k) & (WS_ROLE_ENTRIES - 1)];
            if (e.key == key) return &e;
        }
        return nullptr;
    };
    // -7 is stored as -1, the sign alone. The world tag that follows in the same frame adds its
    // own role and leaves this one in place.
    gpu_ws_tag_hud_primitive(kNode, -7);
    gpu_ws_tag_world_primitive(kNode, 1);
    ASSERT_NE(role(), nullptr);
    EXPECT_EQ(role()->hud_side, -1);
    EXPECT_EQ(role()->wide, 1);
    at_frame(1001);
    // The entry still belongs to frame 1000. Tagging in 1001 starts it afresh, so the HUD side
    // returns to 0 and a caller that needs both roles must set both in the new frame.
    gpu_ws_tag_world_primitive(kNode, 1);
    EXPECT_EQ(role()->hud_side, 0) << "a new frame clears the other role";
    EXPECT_EQ(role()->wide, 1);
    EXPECT_EQ(role()->frame, 1001u);
}

}  // namespace
