// Device, swapchain, draw-state and transfer decisions of the Vulkan back
// end, kept apart from the device so that they can be checked alone.
#include "gpu/vk_choice.h"

#include <algorithm>

// Returns the index of the chosen device, or -1 with family untouched when none can both draw and
// present. A discrete GPU scores 2 and other types 1, and only a higher score replaces the choice,
// so the first of equals wins: integrated, discrete, discrete gives index 1.
int vk_pick_device(const VkDeviceInfo* devices, uint32_t count, uint32_t* family)
{
    int best = -1, best_score = 0;
    uint32_t best_family = 0;
    count = std::min<uint32_t>(count, VK_MAX_DEVICES);
    for (uint32_t i = 0; i < count; i++) {
        const VkDeviceInfo& d = devices[i];
        const uint32_t nf = std::min<uint32_t>(d.family_count, VK_MAX_FAMILIES);
        for (uint32_t f = 0; f < nf; f++) {
            // One family must do both jobs; a device that splits them over two families is passed
            // over.
            if (!d.families[f].graphics || !d.families[f].present) continue;
            const int score = d.type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU ? 2 : 1;
            if (score > best_score) {
                best = (int)i;
                best_score = score;
                best_family = f;
            }
            // The first suitable family settles the device, since the score does not depend on the
            // family.
            break;
        }
    }
    if (best >= 0 && family) *family = best_family;
    return best;
}

// Prefers 8-bit BGRA without sRGB encoding, so stored values reach the screen unconverted.
// Otherwise the first listed format is taken, and an empty list gets the preferred pair.
VkSurfaceFormatKHR vk_choose_surface_format(const VkSurfaceFormatKHR* formats, uint32_t count)
{
    count = std::min<uint32_t>(count, VK_MAX_FORMATS);
    for (uint32_t i = 0; i < count; i++)
        if (formats[i].format == VK_FORMAT_B8G8R8A8_UNORM && formats[i].colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
            return formats[i];
    if (count) return formats[0];
    return {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
}

VkPresentModeKHR vk_choose_present_mode(int requested, const VkPresentModeKHR* modes, uint32_t count)
{
    // Nonzero asks for mailbox, which replaces queued frames without tearing; zero asks for
    // immediate, which does not wait for the display. FIFO is the fallback because Vulkan requires
    // each presentable surface to support it.
    const VkPresentModeKHR want = requested ? VK_PRESENT_MODE_MAILBOX_KHR : VK_PRESENT_MODE_IMMEDIATE_KHR;
    count = std::min<uint32_t>(count, VK_MAX_MODES);
    for (uint32_t i = 0; i < count; i++)
        if (modes[i] == want) return want;
    return VK_PRESENT_MODE_FIFO_KHR;
}

VkExtent2D vk_choose_extent(const VkSurfaceCapabilitiesKHR& caps, int window_w, int window_h)
{
    VkExtent2D e = caps.currentExtent;
    // This special width means that the surface takes its size from the swapchain, so the window
    // size is used.
    if (e.width == 0xFFFFFFFFu) {
        e.width = (uint32_t)std::max(window_w, 0);
        e.height = (uint32_t)std::max(window_h, 0);
    }
    // a minimised window reports 0 x 0 with minimum 1 x 1: keep the zero
    // so that nothing is created or presented at that size
    if (e.width == 0 || e.height == 0) return {0, 0};
    // The upper limit is applied last, and a zero maximum is taken as no limit.
    const VkExtent2D lo = caps.minImageExtent, hi = caps.maxImageExtent;
    e.width = std::max(e.width, lo.width);
    e.height = std::max(e.height, lo.height);
    if (hi.width) e.width = std::min(e.width, hi.width);
    if (hi.height) e.height = std::min(e.height, hi.height);
    return e;
}

uint32_t vk_choose_image_count(const VkSurfaceCapabilitiesKHR& caps)
{
    // One image above the minimum, so that acquiring is less likely to wait. A maxImageCount of 0
    // means no limit: minimum 2 gives 3 with maximum 0, but 2 with maximum 2.
    uint32_t n = caps.minImageCount + 1;
    if (caps.maxImageCount && n > caps.maxImageCount) n = caps.maxImageCount;
    return n;
}

VkFormat vk_choose_ds_format(int d24_attachable, int d32_attachable)
{
    // D24 wins whenever it is usable, and is also the answer when neither flag is set.
    if (!d24_attachable && d32_attachable) return VK_FORMAT_D32_SFLOAT_S8_UINT;
    return VK_FORMAT_D24_UNORM_S8_UINT;
}

// The stencil bit stands in for the mask bit. The first value is the mode for vk_stencil_state,
// the second the reference. Checking needs reference 0 to compare against, so a replace could not
// write 1; mode 2 inverts the 0 that passed instead.
VkStencilChoice vk_stencil_choice(int mask_set, int mask_check)
{
    if (mask_check) return {mask_set ? 2 : 1, 0};
    return {0, mask_set ? 1u : 0u};
}

// Blend is 0 for opaque, or 1 to 4 for the four formulas below, with B the pixel already there and
// F the new one. Alpha is always replaced by the source's. With colour_off no channel is written,
// which leaves only the stencil effect of a draw.
VkPipelineColorBlendAttachmentState vk_blend_state(int blend, int colour_off, float constants[4])
{
    VkPipelineColorBlendAttachmentState a{};
    a.colorWriteMask = colour_off ? 0u
                                  : (VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                                     VK_COLOR_COMPONENT_A_BIT);
    a.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    a.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    a.alphaBlendOp = VK_BLEND_OP_ADD;
    a.colorBlendOp = VK_BLEND_OP_ADD;
    float k = 1.0f;
    switch (blend) {
    case 1: // B/2 + F/2
        a.srcColorBlendFactor = a.dstColorBlendFactor = VK_BLEND_FACTOR_CONSTANT_ALPHA;
        // The factor reaches the GPU through the blend constants, so the caller must apply them
        // with the state: B = 0.8 and F = 0.4 give 0.6.
        k = 0.5f;
        break;
    case 2: // B + F
        a.srcColorBlendFactor = a.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
        break;
    case 3: // B - F
        a.srcColorBlendFactor = a.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
        // Reverse subtract is destination minus source; the plain subtract would give F - B.
        a.colorBlendOp = VK_BLEND_OP_REVERSE_SUBTRACT;
        break;
    case 4: // B + F/4
        a.srcColorBlendFactor = VK_BLEND_FACTOR_CONSTANT_ALPHA;
        a.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
        k = 0.25f;
        break;
    default:
        a.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
        a.dstColorBlendFactor = VK_BLEND_FACTOR_ZERO;
        break;
    }
    a.blendEnable = blend >= 1 && blend <= 4 ? VK_TRUE : VK_FALSE;
    for (int i = 0; i < 4; i++) constants[i] = k;
    return a;
}

VkStencilOpState vk_stencil_state(int mode)
{
    VkStencilOpState s{};
    s.failOp = VK_STENCIL_OP_KEEP;
    s.depthFailOp = VK_STENCIL_OP_KEEP;
    // Only the lowest stencil bit takes part, so inverting turns 0 into 1 and touches no other
    // bit. The reference stays 0 here and has to be supplied separately.
    s.compareMask = 1;
    s.writeMask = 1;
    if (mode == 0) {
        s.compareOp = VK_COMPARE_OP_ALWAYS;
        s.passOp = VK_STENCIL_OP_REPLACE;
    } else {
        s.compareOp = VK_COMPARE_OP_EQUAL;
        s.passOp = mode == 2 ? VK_STENCIL_OP_INVERT : VK_STENCIL_OP_KEEP;
    }
    return s;
}

// Corners are inclusive, hence the + 1: 0, 0 to 319, 239 at scale 2 gives 640 x 480. An area whose
// end lies before its start yields a zero size, which draws nothing.
VkRect2D vk_area_scissor(int x1, int y1, int x2, int y2, int scale)
{
    const int l = std::max(x1, 0), t = std::max(y1, 0);
    const int w = std::max(0, std::min(x2, 1023) - l + 1), h = std::max(0, std::min(y2, 511) - t + 1);
    return {{l * scale, t * scale}, {(uint32_t)(w * scale), (uint32_t)(h * scale)}};
}

namespace {

// Columns [x, x + w) and rows [y, y + h) wrapped at 1024 x 512, w <= 1024, h <= 512.
int wrapped(int x, int y, int w, int h, VkURect out[4])
{
    // Each axis splits into one or two inclusive spans: x = 1000, w = 100 gives 1000 to 1023 and 0
    // to 75. Combining them yields one, two or four rectangles.
    int xs[2][2], ys[2][2], nx = 1, ny = 1;
    xs[0][0] = x;
    xs[0][1] = std::min(x + w, 1024) - 1;
    if (x + w > 1024) {
        xs[1][0] = 0;
        xs[1][1] = x + w - 1025;
        nx = 2;
    }
    ys[0][0] = y;
    ys[0][1] = std::min(y + h, 512) - 1;
    if (y + h > 512) {
        ys[1][0] = 0;
        ys[1][1] = y + h - 513;
        ny = 2;
    }
    int n = 0;
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) out[n++] = {xs[i][0], ys[j][0], xs[i][1], ys[j][1]};
    return n;
}

} // namespace

int vk_transfer_pieces(int x, int y, int w, int h, VkURect out[4])
{
    if (w < 1 || h < 1) return 0;
    // Masking the start and capping the size meet the preconditions of wrapped. A size beyond VRAM
    // is cut to one full turn, so the pieces never overlap.
    return wrapped(x & 1023, y & 511, std::min(w, 1024), std::min(h, 512), out);
}

// Corners are inclusive. Only the first rectangle that can take the new one is changed, so entries
// may still overlap each other.
VkUpAdd vk_up_add(VkUploadQueue* q, int x1, int y1, int x2, int y2)
{
    x2 = std::min(x2, 1023);
    y2 = std::min(y2, 511);
    if (x2 < x1 || y2 < y1) return VK_UP_IGNORED;
    for (int i = 0; i < q->count; i++) {
        VkURect& e = q->rects[i];
        if (x1 >= e.x1 && x2 <= e.x2 && y1 >= e.y1 && y2 <= e.y2) return VK_UP_MERGED;
        if (x1 <= e.x1 && x2 >= e.x2 && y1 <= e.y1 && y2 >= e.y2) {
            e = {x1, y1, x2, y2};
            return VK_UP_MERGED;
        }
        // Equal rows and touching or overlapping columns join without adding uncovered pixels: 0
        // to 15 and 16 to 31 become 0 to 31. The + 1 and - 1 let direct neighbours count.
        if (y1 == e.y1 && y2 == e.y2 && x1 <= e.x2 + 1 && x2 >= e.x1 - 1) {
            e.x1 = std::min(e.x1, x1);
            e.x2 = std::max(e.x2, x2);
            return VK_UP_MERGED;
        }
        if (x1 == e.x1 && x2 == e.x2 && y1 <= e.y2 + 1 && y2 >= e.y1 - 1) {
            e.y1 = std::min(e.y1, y1);
            e.y2 = std::max(e.y2, y2);
            return VK_UP_MERGED;
        }
    }
    // The queue is unchanged here and the new rectangle is not recorded; the caller must still
    // deal with it, for example through vk_up_collapse.
    if (q->count >= VK_UPLOAD_RECTS) return VK_UP_FULL;
    q->rects[q->count++] = {x1, y1, x2, y2};
    return VK_UP_APPENDED;
}

// Replaces the queue with the bounding box of its entries and r, which can include pixels that
// none of them covered. It also works on an empty queue, leaving just r.
void vk_up_collapse(VkUploadQueue* q, const VkURect& r)
{
    VkURect b = r;
    b.x2 = std::min(b.x2, 1023);
    b.y2 = std::min(b.y2, 511);
    for (int i = 0; i < q->count; i++) {
        const VkURect& e = q->rects[i];
        b = {std::min(b.x1, e.x1), std::min(b.y1, e.y1), std::max(b.x2, e.x2), std::max(b.y2, e.y2)};
    }
    q->rects[0] = b;
    q->count = 1;
}

int vk_staging_best_fit(const VkStagingSlot* slots, uint64_t size)
{
    int best = -1;
    for (int i = 0; i < VK_STAGING_ENTRIES; i++) {
        // Size 0 marks an empty slot. Among idle slots that are large enough the smallest wins,
        // which keeps big buffers for big requests: 100 KB with 64, 256 and 1024 KB free takes the
        // 256. The result is -1 if none fits.
        if (!slots[i].size || slots[i].in_use || slots[i].size < size) continue;
        if (best < 0 || slots[i].size < slots[best].size) best = i;
    }
    return best;
}
