// The Vulkan back end's decisions without a device: device and queue
// family, swapchain format, mode, extent and image count, depth format,
// blend and stencil tables, scissor, transfer wrapping, upload merging and
// the staging cache's best fit.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/vk_choice.h"

namespace {

// Feeds hand-built device lists, surface capabilities, state codes and rectangles to the selection
// functions and compares their answers, so no Vulkan device has to be created. Most tests are a
// table of cases walked by one loop, which streams the case's text or inputs into the failure
// message. The upload queue and the staging slots are plain structs held by the caller, so their
// tests also run sequences in which a later call depends on what earlier steps left. VkURect
// corners are inclusive, while a scissor is an offset with an extent.
constexpr VkPhysicalDeviceType kInt = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
constexpr VkPhysicalDeviceType kDis = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;

// Builds a device description from a type and its queue families in index order. The families are
// copied without a bounds check, so the list has to fit into d.families.
VkDeviceInfo dev(VkPhysicalDeviceType t, std::vector<VkFamilyInfo> fams)
{
    VkDeviceInfo d{};
    d.type = t;
    d.family_count = (uint32_t)fams.size();
    for (size_t i = 0; i < fams.size(); i++) d.families[i] = fams[i];
    return d;
}

TEST(VkChoice, DeviceAndFamily)
{
    struct Case {
        const char* what;
        std::vector<VkDeviceInfo> devs;
        int device;
        uint32_t family;
    };
    // The pair is graphics support, then present support. Only gp offers both in one family, which
    // is what a usable device needs.
    const VkFamilyInfo gp{1, 1}, g{1, 0}, p{0, 1};
    const Case cases[] = {
        {"integrated then discrete: the discrete", {dev(kInt, {gp}), dev(kDis, {gp})}, 1, 0},
        {"two discrete: the first", {dev(kDis, {g, gp}), dev(kDis, {gp})}, 0, 1},
        {"graphics and present on separate families only: skipped", {dev(kDis, {g, p}), dev(kInt, {p, gp})}, 1, 1},
        {"nothing suitable", {dev(kDis, {g}), dev(kInt, {p})}, -1, 0},
        {"the first suitable family of the chosen device", {dev(kInt, {p, gp, gp})}, 0, 1},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so a pick that leaves the family unwritten is noticed.
        // When no device is chosen the family is not compared.
        uint32_t fam = 99;
        EXPECT_EQ(vk_pick_device(c.devs.data(), (uint32_t)c.devs.size(), &fam), c.device) << c.what;
        if (c.device >= 0) EXPECT_EQ(fam, c.family) << c.what;
    }
    // only the first 8 devices are looked at
    std::vector<VkDeviceInfo> nine(8, dev(kInt, {g}));
    // The only suitable device sits at index 8, just past the limit. The null pointer shows that
    // the family output is optional.
    nine.push_back(dev(kDis, {gp}));
    EXPECT_EQ(vk_pick_device(nine.data(), 9, nullptr), -1);
}

TEST(VkChoice, SurfaceFormatAndPresentMode)
{
    const VkSurfaceFormatKHR want{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    const VkSurfaceFormatKHR other{VK_FORMAT_R8G8B8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    const VkSurfaceFormatKHR wrong_space{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT};
    // One decoy matches only the colour space and the other only the format, and the wanted pair
    // comes last, so both members must match. Cut to two entries the list has no match and its
    // first entry is used.
    const VkSurfaceFormatKHR list[3] = {other, wrong_space, want};
    EXPECT_EQ(vk_choose_surface_format(list, 3).format, want.format);
    EXPECT_EQ(vk_choose_surface_format(list, 3).colorSpace, want.colorSpace);
    EXPECT_EQ(vk_choose_surface_format(list, 2).format, other.format);
    EXPECT_EQ(vk_choose_surface_format(nullptr, 0).format, VK_FORMAT_B8G8R8A8_UNORM);

    const VkPresentModeKHR all[3] = {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR,
                                     VK_PRESENT_MODE_MAILBOX_KHR};
    const VkPresentModeKHR fifo_only[1] = {VK_PRESENT_MODE_FIFO_KHR};
    struct Case {
        int req;
        const VkPresentModeKHR* modes;
        uint32_t n;
        VkPresentModeKHR want;
    };
    // Request 1 takes mailbox and request 0 immediate. Both fall back to FIFO, the mode Vulkan
    // requires every surface to support, even when the list is empty.
    const Case cases[] = {
        {1, all, 3, VK_PRESENT_MODE_MAILBOX_KHR},  {0, all, 3, VK_PRESENT_MODE_IMMEDIATE_KHR},
        {1, fifo_only, 1, VK_PRESENT_MODE_FIFO_KHR}, {0, fifo_only, 1, VK_PRESENT_MODE_FIFO_KHR},
        {1, nullptr, 0, VK_PRESENT_MODE_FIFO_KHR},
    };
    for (const Case& c : cases) EXPECT_EQ(vk_choose_present_mode(c.req, c.modes, c.n), c.want) << c.req << " " << c.n;
}

TEST(VkChoice, ExtentAndImageCount)
{
    VkSurfaceCapabilitiesKHR caps{};
    caps.minImageExtent = {1, 1};
    caps.maxImageExtent = {4096, 2048};
    struct Case {
        VkExtent2D current;
        int ww, wh;
        VkExtent2D want;
    };
    // A current extent of 0xFFFFFFFF means that the swapchain decides the size, so the window's
    // pixels are used and clamped per axis. A window side of 0 gives {0, 0} instead of being
    // raised to the minimum of 1, so the caller can still tell that there is nothing to present.
    const Case cases[] = {
        {{640, 480}, 1, 1, {640, 480}},             // the surface's own size
        {{0xFFFFFFFFu, 0xFFFFFFFFu}, 800, 600, {800, 600}}, // the window's pixels
        {{0xFFFFFFFFu, 0xFFFFFFFFu}, 9000, 9000, {4096, 2048}}, // clamped to the limits
        {{0, 0}, 800, 600, {0, 0}},                 // minimised: nothing to present
        {{0xFFFFFFFFu, 0xFFFFFFFFu}, 0, 300, {0, 0}},
    };
    for (const Case& c : cases) {
        caps.currentExtent = c.current;
        const VkExtent2D e = vk_choose_extent(caps, c.ww, c.wh);
        EXPECT_EQ(e.width, c.want.width) << c.ww;
        EXPECT_EQ(e.height, c.want.height) << c.wh;
    }
    struct Count {
        uint32_t min, max, want;
    };
    // One image more than the minimum, held to the maximum, where 0 means no limit: {2, 0} gives
    // 3, {3, 3} stays at 3 and {1, 8} gives 2.
    for (const Count& c : {Count{2, 0, 3}, Count{2, 3, 3}, Count{3, 3, 3}, Count{1, 8, 2}}) {
        caps.minImageCount = c.min;
        caps.maxImageCount = c.max;
        EXPECT_EQ(vk_choose_image_count(caps), c.want) << c.min << " " << c.max;
    }
    EXPECT_TRUE(vk_acquired_index_ok(2, 3));
    EXPECT_FALSE(vk_acquired_index_ok(3, 3));
    EXPECT_FALSE(vk_acquired_index_ok(8, 12)); // only 8 handles are kept
}

TEST(VkChoice, DepthStencilFormat)
{
    // The flags say whether D24S8 and D32S8 are supported, and D24S8 is preferred. With neither it
    // is still the answer, so the result alone does not prove support.
    EXPECT_EQ(vk_choose_ds_format(1, 1), VK_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(vk_choose_ds_format(0, 1), VK_FORMAT_D32_SFLOAT_S8_UINT);
    EXPECT_EQ(vk_choose_ds_format(0, 0), VK_FORMAT_D24_UNORM_S8_UINT);
}

TEST(VkChoice, BlendAndStencilTables)
{
    struct Blend {
        int type;
        VkBool32 on;
        VkBlendFactor src, dst;
        VkBlendOp op;
        float k;
    };
    // Type 0 is opaque; 1 to 4 are the semi-transparency modes 0 to 3 moved up by one: average,
    // add, subtract and add a quarter. Reverse subtract is destination minus source, and k is the
    // expected blend constant.
    const Blend blends[] = {
        {0, VK_FALSE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD, 1.0f},
        {1, VK_TRUE, VK_BLEND_FACTOR_CONSTANT_ALPHA, VK_BLEND_FACTOR_CONSTANT_ALPHA, VK_BLEND_OP_ADD, 0.5f},
        {2, VK_TRUE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_ADD, 1.0f},
        {3, VK_TRUE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_REVERSE_SUBTRACT, 1.0f},
        {4, VK_TRUE, VK_BLEND_FACTOR_CONSTANT_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_ADD, 0.25f},
    };
    for (const Blend& b : blends) {
        float k[4] = {};
        const VkPipelineColorBlendAttachmentState s = vk_blend_state(b.type, 0, k);
        EXPECT_EQ(s.blendEnable, b.on) << b.type;
        // With blending off Vulkan ignores the colour factors and the operation, so they are not
        // compared.
        if (b.on) {
            EXPECT_EQ(s.srcColorBlendFactor, b.src) << b.type;
            EXPECT_EQ(s.dstColorBlendFactor, b.dst) << b.type;
            EXPECT_EQ(s.colorBlendOp, b.op) << b.type;
            EXPECT_FLOAT_EQ(k[0], b.k) << b.type;
            EXPECT_FLOAT_EQ(k[3], b.k) << b.type;
        }
        // alpha (the mask bit) always takes the source
        EXPECT_EQ(s.srcAlphaBlendFactor, VK_BLEND_FACTOR_ONE);
        EXPECT_EQ(s.dstAlphaBlendFactor, VK_BLEND_FACTOR_ZERO);
        EXPECT_EQ(s.colorWriteMask, 0xFu);
        // With the second argument set, no colour channel is written, whatever the blend type.
        EXPECT_EQ(vk_blend_state(b.type, 1, k).colorWriteMask, 0u);
    }
    // Semi-transparency off gives type 0 whatever the mode. Otherwise the low two bits of the mode
    // plus one: 7 & 3 is 3, giving type 4.
    EXPECT_EQ(vk_blend_type(0, 3), 0);
    EXPECT_EQ(vk_blend_type(1, 2), 3);
    EXPECT_EQ(vk_blend_type(1, 7), 4);

    struct Stencil {
        int set, check, mode;
        uint32_t ref;
        VkCompareOp cmp;
        VkStencilOp pass;
    };
    // The stencil bit mirrors the mask bit. Checking lets only pixels with stencil 0 pass, so the
    // reference has to be 0 and cannot also serve as the value to store. To set the bit while
    // checking, the pass operation inverts instead, turning the 0 that passed into 1.
    const Stencil st[] = {
        {0, 0, 0, 0, VK_COMPARE_OP_ALWAYS, VK_STENCIL_OP_REPLACE},
        {1, 0, 0, 1, VK_COMPARE_OP_ALWAYS, VK_STENCIL_OP_REPLACE},
        {0, 1, 1, 0, VK_COMPARE_OP_EQUAL, VK_STENCIL_OP_KEEP},
        {1, 1, 2, 0, VK_COMPARE_OP_EQUAL, VK_STENCIL_OP_INVERT},
    };
    for (const Stencil& s : st) {
        const VkStencilChoice c = vk_stencil_choice(s.set, s.check);
        EXPECT_EQ(c.mode, s.mode) << s.set << s.check;
        EXPECT_EQ(c.ref, s.ref) << s.set << s.check;
        const VkStencilOpState o = vk_stencil_state(c.mode);
        EXPECT_EQ(o.compareOp, s.cmp);
        EXPECT_EQ(o.passOp, s.pass);
        EXPECT_EQ(o.failOp, VK_STENCIL_OP_KEEP);
        EXPECT_EQ(o.compareMask, 1u);
        EXPECT_EQ(o.writeMask, 1u);
    }
    // every combination has its own cache slot inside the cache
    std::vector<int> seen(VK_PIPE_CACHE, 0);
    for (int k = 0; k < 3; k++)
        for (int b = 0; b < 10; b++)
            for (int s = 0; s < 3; s++)
                for (int c = 0; c < 2; c++) {
                    const int i = vk_pipe_index(k, b, s, c);
                    // The range is asserted first because the index is used on seen right after.
                    ASSERT_GE(i, 0);
                    ASSERT_LT(i, VK_PIPE_CACHE);
                    // The increment returns the old count, so the second combination to land on a
                    // slot reads 1 and fails. The loops cover 3 * 10 * 3 * 2 = 180 combinations.
                    EXPECT_EQ(seen[i]++, 0) << i;
                }
}

TEST(VkChoice, AreaScissor)
{
    struct Case {
        int x1, y1, x2, y2, s;
        VkRect2D want;
    };
    // Both corners are inclusive and clamped to VRAM before scaling: columns 10 to 329 are 320
    // wide, 640 at scale 2. An inverted axis gives extent 0, since the unsigned width could not
    // hold a negative one, while the other axis keeps its 11 rows.
    const Case cases[] = {
        {0, 0, 1023, 511, 1, {{0, 0}, {1024, 512}}},
        {10, 20, 329, 259, 2, {{20, 40}, {640, 480}}},
        {-5, -5, 2000, 900, 1, {{0, 0}, {1024, 512}}},
        {100, 10, 50, 20, 1, {{100, 10}, {0, 11}}}, // x2 < x1: nothing drawn
    };
    for (const Case& c : cases) {
        const VkRect2D r = vk_area_scissor(c.x1, c.y1, c.x2, c.y2, c.s);
        EXPECT_EQ(r.offset.x, c.want.offset.x);
        EXPECT_EQ(r.offset.y, c.want.offset.y);
        EXPECT_EQ(r.extent.width, c.want.extent.width);
        EXPECT_EQ(r.extent.height, c.want.extent.height);
    }
}

TEST(VkChoice, TransferPiecesWrapAtTheEdges)
{
    struct Case {
        int x, y, w, h;
        std::vector<VkURect> want;
    };
    // The pieces come in a fixed order: the start, the part wrapped past the right edge, the part
    // wrapped past the bottom, then the corner. In the first case 1000 + 64 leaves 40 columns at
    // the left and 500 + 32 leaves 20 rows at the top. Four is the most there can be, which sizes
    // out below.
    const Case cases[] = {
        {1000, 500, 64, 32, {{1000, 500, 1023, 511}, {0, 500, 39, 511}, {1000, 0, 1023, 19}, {0, 0, 39, 19}}},
        {10, 20, 30, 40, {{10, 20, 39, 59}}},
        {1020, 5, 8, 2, {{1020, 5, 1023, 6}, {0, 5, 3, 6}}},
        {5, 510, 2, 4, {{5, 510, 6, 511}, {5, 0, 6, 1}}},
        {1024 + 3, 512 + 4, 2, 2, {{3, 4, 4, 5}}},           // the start wraps
        {0, 0, 5000, 9000, {{0, 0, 1023, 511}}},             // at most one VRAM
        {1008, 0, 1024, 1, {{1008, 0, 1023, 0}, {0, 0, 1007, 0}}},
        {3, 3, 0, 5, {}},
    };
    for (const Case& c : cases) {
        VkURect out[4];
        const int n = vk_transfer_pieces(c.x, c.y, c.w, c.h, out);
        // Fatal on a mismatch, because the loop below indexes both arrays up to n.
        ASSERT_EQ(n, (int)c.want.size()) << c.x << "," << c.y;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(out[i].x1, c.want[i].x1) << c.x << " piece " << i;
            EXPECT_EQ(out[i].y1, c.want[i].y1) << c.x << " piece " << i;
            EXPECT_EQ(out[i].x2, c.want[i].x2) << c.x << " piece " << i;
            EXPECT_EQ(out[i].y2, c.want[i].y2) << c.x << " piece " << i;
        }
    }
}

TEST(VkChoice, UploadQueueMerges)
{
    struct Case {
        const char* what;
        std::vector<VkURect> adds;
        std::vector<VkURect> want;
    };
    // Two rectangles become one when one contains the other or when they line up along a shared
    // edge. The diagonal pair stays apart: its bounding box would hold 6 pixels for the 2 queued.
    // Merging also works on earlier results, so the third stripe joins the box made of the first
    // two.
    const Case cases[] = {
        {"neighbours in a row", {{10, 5, 10, 5}, {11, 5, 11, 5}}, {{10, 5, 11, 5}}},
        {"neighbours in a column", {{10, 5, 10, 5}, {10, 6, 10, 6}}, {{10, 5, 10, 6}}},
        {"diagonal stays apart", {{10, 5, 10, 5}, {12, 6, 12, 6}}, {{10, 5, 10, 5}, {12, 6, 12, 6}}},
        {"inside", {{0, 0, 9, 9}, {2, 2, 3, 3}}, {{0, 0, 9, 9}}},
        {"containing", {{2, 2, 3, 3}, {0, 0, 9, 9}}, {{0, 0, 9, 9}}},
        {"stripes of a transfer", {{0, 0, 63, 0}, {0, 1, 63, 1}, {0, 2, 63, 2}}, {{0, 0, 63, 2}}},
        {"clamped to VRAM", {{1000, 500, 1100, 600}}, {{1000, 500, 1023, 511}}},
        {"empty is ignored", {{5, 5, 4, 5}}, {}},
    };
    for (const Case& c : cases) {
        // A fresh queue for each case, since rectangles left by the previous one would merge with
        // the new ones.
        VkUploadQueue q{};
        for (const VkURect& r : c.adds) vk_up_add(&q, r.x1, r.y1, r.x2, r.y2);
        ASSERT_EQ(q.count, (int)c.want.size()) << c.what;
        for (int i = 0; i < q.count; i++) {
            EXPECT_EQ(q.rects[i].x1, c.want[i].x1) << c.what;
            EXPECT_EQ(q.rects[i].y1, c.want[i].y1) << c.what;
            EXPECT_EQ(q.rects[i].x2, c.want[i].x2) << c.what;
            EXPECT_EQ(q.rects[i].y2, c.want[i].y2) << c.what;
        }
    }
    // 64 separate pixels fill the queue; the 65th is refused untouched,
    // and collapsing keeps every pixel inside one box
    VkUploadQueue q{};
    // Columns three apart on successive rows never touch, so each pixel takes an entry of its own.
    for (int i = 0; i < 64; i++) ASSERT_EQ(vk_up_add(&q, i * 3, i, i * 3, i), VK_UP_APPENDED);
    EXPECT_EQ(vk_up_add(&q, 500, 300, 500, 300), VK_UP_FULL);
    EXPECT_EQ(q.count, 64);
    // The refused rectangle is handed to the collapse, so it is not lost: the 64 pixels end at
    // (189, 63), and the box grows to (500, 300) to take it in.
    vk_up_collapse(&q, {500, 300, 500, 300});
    ASSERT_EQ(q.count, 1);
    EXPECT_EQ(q.rects[0].x1, 0);
    EXPECT_EQ(q.rects[0].y1, 0);
    EXPECT_EQ(q.rects[0].x2, 500);
    EXPECT_EQ(q.rects[0].y2, 300);
}

TEST(VkChoice, StagingBestFit)
{
    VkStagingSlot s[VK_STAGING_ENTRIES] = {};
    // Zeroed slots have no capacity, so nothing fits and the answer is -1.
    EXPECT_EQ(vk_staging_best_fit(s, 16), -1);
    s[0] = {4096, 0};
    s[1] = {1 << 20, 0};
    EXPECT_EQ(vk_staging_best_fit(s, 4096), 0); // the smallest that fits, not the megabyte
    // One byte more than slot 0 holds moves the request to the larger slot.
    EXPECT_EQ(vk_staging_best_fit(s, 4097), 1);
    // A slot in use is passed over even where it would be the tighter fit.
    s[0].in_use = 1;
    EXPECT_EQ(vk_staging_best_fit(s, 100), 1);
    // The same capacity as slot 1, which is freed again below, sets up the tie.
    s[2] = {1 << 20, 0};
    s[1].in_use = 0;
    EXPECT_EQ(vk_staging_best_fit(s, 5000), 1); // the earliest on a tie
    EXPECT_EQ(vk_staging_best_fit(s, (1 << 20) + 1), -1);
}

} // namespace
