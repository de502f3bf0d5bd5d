// The linked-list UI prepass on ordering tables laid out in guest RAM,
// reached through the GPU's DMA list entries: the top rank kept, sizes
// refused, the join gap, density, invalidation while the list runs, and
// the JSON report.
#include <string>
#include <vector>

#include "core/device_rows.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_ll_hooks.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_prepass.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

// Guest address of the first node. The prepass takes physical addresses, so the tests mask it with
// 0x1FFFFF.
constexpr uint32_t kList = 0x80140000u;

using Node = std::vector<uint32_t>;

// Packs a GP0 coordinate or size word, y in the high half and x in the low half. The masks keep a
// negative x from spilling into y.
uint32_t xy(int x, int y) { return ((uint32_t)(y & 0xFFFF) << 16) | ((uint32_t)x & 0xFFFF); }
// A 16x16 sprite with a CLUT of its own family.
Node sprite16(int x, int y, uint32_t clut = 0x7800) { return {0x7C808080u, xy(x, y), clut << 16}; }
// A flat variable rectangle.
Node rect(int x, int y, int w, int h) { return {0x60404040u, xy(x, y), xy(w, h)}; }
// A header without packet words. Such nodes separate the ranks: the first one starts rank 0 and
// the next one rank 1.
const Node kEmpty = {};

class WsPrepass : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        gpu_ws_set_full_2d(1);
        gpu_ws_configure(16, 9, 0, 0, 1);
        gpu_ws_set_auto_ui_squash(1);
    }
    // Lays the nodes in guest RAM first, since the prepass reads them there, then starts a list
    // and scans it from its first node. Returns the node addresses so that a test can replay
    // single nodes of the walk.
    std::vector<uint32_t> prepass(const std::vector<Node>& nodes) {
        std::vector<uint32_t> at = lay_list(kList, nodes);
        g_psx_gpu->list_begin();
        g_psx_gpu->list_prepass(kList & 0x1FFFFF);
        return at;
    }
    // Copies the result out, so a test can go on comparing items after another prepass or an
    // invalidation has changed the live table.
    std::vector<WsUiItem> items() {
        int32_t n = 0;
        const WsUiItem* p = ws_ui_items(&n);
        return std::vector<WsUiItem>(p, p + n);
    }
    // The buffer is cut to the length the report returns, so searches do not run into the unused
    // zero bytes.
    std::string json() {
        std::string s(65536, '\0');
        s.resize((size_t)psx_ws_ui_groups_json(s.data(), s.size()));
        return s;
    }
};

TEST_F(WsPrepass, OnlyTheTopRankIsKept) {
    // The sprite at 40 follows one empty node and has rank 0; the sprites at 10 and 290 follow two
    // and have rank 1, the top. Those two lie 264 pixels apart, well beyond the join gap of 24, so
    // they form separate groups.
    prepass({sprite16(100, 100), kEmpty, sprite16(40, 200), kEmpty, sprite16(10, 10), sprite16(290, 10), kEmpty});
    const std::vector<WsUiItem> it = items();
    ASSERT_EQ(it.size(), 2u);
    EXPECT_EQ(it[0].x, 10);
    EXPECT_EQ(it[0].anchor, 0) << "left group";
    EXPECT_EQ(it[1].anchor, 320) << "right group";
    EXPECT_EQ(it[0].rank, 1);
    // The offset is 16 bytes for each of the two sprite nodes before it, 4 for each of the two
    // empty nodes and 4 for the item's own header, 44 in all. So src is the physical address of
    // the first packet word, not of the node.
    EXPECT_EQ(it[0].src, (kList + 4 + 12 + 4 + 4 + 12 + 4 + 4) & 0x1FFFFF);
    EXPECT_EQ(ws_ui_rank(), 1u);
    EXPECT_EQ(ws_ui_prepass_count, 2) << "published for GP0's split-screen repeat";
    const std::string j = json();
    EXPECT_NE(j.find("\"active\":1,\"squash\":1,\"dense\":0,\"rank\":1,\"disp_x\":0,\"disp_w\":320,\"join_gap\":24"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("\"rank_dropped\":[{\"op\":\"7c\",\"rank\":0,\"x\":40,\"w\":16,\"y\":200,\"h\":16}]"),
              std::string::npos)
        << "the packet before the first empty node is never captured: " << j;
    EXPECT_NE(j.find("{\"i\":1,\"op\":\"7c\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"anchor\":320"), std::string::npos) << j;
    // a list without an empty node yields nothing
    prepass({sprite16(10, 10), sprite16(290, 10)});
    EXPECT_TRUE(items().empty());
    // 0xFFFF is the rank reported when no empty node was met.
    EXPECT_EQ(ws_ui_rank(), 0xFFFFu);
}

TEST_F(WsPrepass, BoxesSpanningThePictureAreTooBig) {
    // Two separate tests refuse a box. The first looks at both side margins: 5 to 315 leaves 5 on
    // each side and is refused, 6 to 314 leaves 6 and is kept. The second needs both dimensions
    // over their limits of 160 and 60, so 160x61 and 161x60 each pass.
    struct Case {
        Node n;
        bool kept;
    } cases[] = {
        {rect(5, 10, 310, 8), false},   // within W/64 = 5 of both edges
        {rect(6, 10, 308, 8), true},
        {rect(0, 0, 161, 61), false},   // wider than W/2 and taller than Hv/4
        {rect(0, 0, 160, 61), true},
        {rect(0, 0, 161, 60), true},
    };
    for (const Case& c : cases) {
        prepass({kEmpty, c.n, kEmpty});
        EXPECT_EQ(items().size(), c.kept ? 1u : 0u) << std::hex << c.n[1] << " " << c.n[2];
        // The reject count restarts with each prepass: the second refused case expects 1 again,
        // not 2.
        EXPECT_EQ(ws_ui_rejects()->too_big, c.kept ? 0u : 1u);
    }
}

TEST_F(WsPrepass, JoinGapAndFamilies) {
    struct Case {
        // Distance from the first sprite's right edge, 100 + 16 = 116, to the second sprite's left
        // edge.
        int gap;
        uint32_t clut_b;
        int y_b;
        bool joined;
    } cases[] = {
        {24, 0x7800, 100, true},   // same family, 24 apart
        {25, 0x7800, 100, false},  // 25 apart
        {10, 0x7801, 140, false},  // another family, not within 4 rows
        {10, 0x7801, 120, true},   // another family, touching rows
    };
    for (const Case& c : cases) {
        // The first sprite covers rows 100 to 115. A second one at y 120 starts 4 rows below it
        // and may join across families, while one at 140 starts 24 rows below and may not.
        prepass({kEmpty, sprite16(100, 100), sprite16(116 + c.gap, c.y_b, c.clut_b), kEmpty});
        const std::vector<WsUiItem> it = items();
        ASSERT_EQ(it.size(), 2u);
        // Groups are compared through their roots: joined items share one, separate items have
        // different ones.
        EXPECT_EQ(it[0].root == it[1].root, c.joined) << c.gap << " " << c.y_b;
    }
    // a group centred at exactly W/3 (e = 2W) anchors at the centre, just left of it at the edge
    WsUiGroupItem at_third = {1, 90, 20, 0, 8, -1, 9}, left_of = {1, 89, 20, 0, 8, -1, 9};
    // A width of 300 is used because its third is a whole number, so the border can be hit
    // exactly. For x 90 and width 20, 6 * 90 + 3 * 20 = 600 = 2 * 300 gives the centre, 150; x 89
    // gives 594 and the left edge, 0.
    ws_ui_group_assign(&at_third, 1, 300, 0, 0);
    ws_ui_group_assign(&left_of, 1, 300, 0, 0);
    EXPECT_EQ(at_third.anchor, 150);
    EXPECT_EQ(left_of.anchor, 0);
    EXPECT_EQ(left_of.root, 0u);
    EXPECT_EQ(ws_ui_anchor_for_bounds(95, 10, 300), 150) << "6x + 3w = 600 = 2W";
    EXPECT_EQ(ws_ui_anchor_for_bounds(94, 10, 300), 0);
}

TEST_F(WsPrepass, DenseAtThirtyTwoItems) {
    for (int count : {31, 32}) {
        std::vector<Node> nodes = {kEmpty};
        // Six columns 50 apart leave gaps of 34 pixels, more than the join gap, and the rows leave
        // 24 lines between sprites whose CLUTs differ. Nothing joins, so the item count is what
        // the test varies.
        for (int i = 0; i < count; ++i) nodes.push_back(sprite16((i % 6) * 50, (i / 6) * 40, 0x7000 + (uint32_t)i));
        nodes.push_back(kEmpty);
        prepass(nodes);
        const std::vector<WsUiItem> it = items();
        ASSERT_EQ((int)it.size(), count);
        // At 32 items the layout counts as dense and every item is anchored at the centre, 160. At
        // 31 the groups keep their own anchors, so the sprite at x 0 stays on the left edge.
        EXPECT_EQ(ws_ui_dense(), count == 32) << count;
        if (count == 32)
            for (const WsUiItem& i : it) EXPECT_EQ(i.anchor, 160);
        else
            EXPECT_EQ(it[0].anchor, 0);
    }
}

TEST_F(WsPrepass, ChangesWhileTheListRunsInvalidate) {
    const std::vector<Node> nodes = {kEmpty, sprite16(10, 10), kEmpty};
    struct Case {
        // Counts from 1, while the array of reasons counts from 0, hence the cause - 1 below.
        // Cause 3 is a header that differs from the one scanned, cause 5 a changed packet word.
        int cause;
    } cases[] = {{3}, {5}};
    for (const Case& c : cases) {
        const std::vector<uint32_t> at = prepass(nodes);
        ASSERT_EQ(items().size(), 1u);
        // These counters run on across prepasses, unlike the reject counts, so the test compares
        // with the value from before.
        const uint32_t before = ws_ui_stale_why()[c.cause - 1];
        const uint32_t node = at[1] & 0x1FFFFF;
        // The header as it was laid out: three packet words and a link to the following empty
        // node. Cause 3 adds 0x10 to the link and leaves the words alone; cause 5 moves x from 10
        // to 11 and leaves the header alone.
        const uint32_t header = (3u << 24) | ((at[2]) & 0xFFFFFF);
        Node words = nodes[1];
        if (c.cause == 5) words[1] = xy(11, 10);
        // the node as the DMA walk hands it over whole
        g_psx_gpu->list_node_words(node, c.cause == 3 ? header + 0x10 : header, words.data(), 3);
        EXPECT_TRUE(items().empty()) << c.cause;
        EXPECT_EQ(ws_ui_stale_why()[c.cause - 1], before + 1) << c.cause;
        EXPECT_EQ(ws_ui_prepass_count, 0);
    }
    // unchanged: the result stands
    const std::vector<uint32_t> at = prepass(nodes);
    Node words = nodes[1];
    // Replays the walk in list order, first the empty node through the header and node checks,
    // then the sprite with its words. The report still shows one count for each of the two causes
    // above, so a matching walk adds none.
    g_psx_gpu->list_validate_header(at[0] & 0x1FFFFF, (0u << 24) | (at[1] & 0xFFFFFF));
    g_psx_gpu->list_validate_node(at[0] & 0x1FFFFF, 0);
    g_psx_gpu->list_node_words(at[1] & 0x1FFFFF, (3u << 24) | (at[2] & 0xFFFFFF), words.data(), 3);
    EXPECT_EQ(items().size(), 1u);
    EXPECT_NE(json().find("\"stale_why\":[0,0,1,0,1]"), std::string::npos) << json();
}

TEST_F(WsPrepass, NothingWithoutTheSquashOrInA43Scene) {
    gpu_ws_set_auto_ui_squash(0);
    prepass({kEmpty, sprite16(10, 10), kEmpty});
    EXPECT_TRUE(items().empty());
    gpu_ws_set_auto_ui_squash(1);
    gpu_ws_set_full_2d(0);  // no 3D evidence: the scene is 4:3
    prepass({kEmpty, sprite16(10, 10), kEmpty});
    EXPECT_TRUE(items().empty());
    gpu_ws_set_full_2d(1);
    prepass({kEmpty, sprite16(10, 10), kEmpty});
    // Confirms a valid result first, so that the 0 after the configuration is cleared shows the
    // result being dropped and not one that was missing all along.
    EXPECT_EQ(gpu_ws_linked_list_prepass_valid(), 1);
    gpu_ws_clear_config();  // the walk without a configuration reaches no prepass
    prepass({kEmpty, sprite16(10, 10), kEmpty});
    EXPECT_EQ(gpu_ws_linked_list_prepass_valid(), 0);
    EXPECT_EQ(ws_ui_prepass_count, 0);
}

}  // namespace
