// The Vulkan back end on a real device (Mesa's lavapipe under a virtual X
// server) with the Khronos validation layer logging to a file that must
// stay empty: the context comes up and registers its table, and uploads,
// copies and fills of a GP0 stream leave in the GPU's VRAM image what the
// software back end leaves in its VRAM. The GPU image is read alone: the
// CPU copy is overwritten with garbage and marked stale before each
// read-back, so only what the GPU holds can come back.
#include "vk_test_support.h"

namespace {

using namespace vktest;

TEST_P(VkRendererTest, ComesUpAndRegistersItsTable)
{
    EXPECT_NE(init_output.find("kelvanite: vulkan: device = "), std::string::npos) << init_output;
    EXPECT_NE(init_output.find("kelvanite: vulkan: instance/device/swapchain/VRAM + raw mirror/pipelines ready\n"),
              std::string::npos)
        << init_output;
    EXPECT_EQ(vk_backend_get(), &VK_BACKEND);
    EXPECT_GT(g_vkr.sc_count, 0u);
    EXPECT_LE(g_vkr.sc_count, 8u);
    ::testing::internal::CaptureStdout();
    gr_set_backend(GR_BACKEND_VULKAN);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "kelvanite: renderer = vulkan (vulkan)\n");
    EXPECT_EQ(gr_backend(), GR_BACKEND_VULKAN);
    // a new swapchain for the same window
    EXPECT_EQ(vk_renderer_recreate_swapchain(), 1);
    EXPECT_GT(g_vkr.sc_count, 0u);
}

TEST_P(VkRendererTest, RandomUploadsReadBackExactly)
{
    const Words bg = background(1);
    EXPECT_SAME_VRAM(run_software(bg), run_vulkan(bg, {}));
    // odd sizes and places, with the mask bits of the random words
    Words s;
    upload(s, 3, 7, 33, 17, random_pixels(33 * 17, 2));
    upload(s, 1001, 509, 45, 9, random_pixels(45 * 9, 3)); // wraps right and bottom
    upload(s, 500, 200, 1, 1, random_pixels(1, 4));
    EXPECT_SAME_VRAM(run_software(joined(bg, s)), run_vulkan(bg, s));
}

TEST_P(VkRendererTest, SixtyFiveSeparateRectangles)
{
    Words s = background(5);
    gr_set_backend(GR_BACKEND_VULKAN);
    gpu_init();
    feed(s);
    vk_flush_cpu_upload();
    Words rects;
    for (int i = 0; i < 65; i++) upload(rects, (i % 16) * 60, (i / 16) * 60, 3, 2, random_pixels(6, 100 + i));
    const uint32_t uploads = g_vkr.perf.upload;
    feed(rects);
    // the 65th found the queue full: the first 64 went up as one upload
    EXPECT_EQ(g_vkr.perf.upload, uploads + 1);
    EXPECT_EQ(g_vkr.upq.count, 1);
    const Vram got = gpu_image();
    s.insert(s.end(), rects.begin(), rects.end());
    EXPECT_SAME_VRAM(run_software(s), got);
}

void copy_cmd(Words& s, int sx, int sy, int dx, int dy, int w, int h)
{
    s.insert(s.end(), {0x80000000u, xy(sx, sy), xy(dx, dy), xy(w, h)});

}

void fill_cmd(Words& s, uint32_t rgb, int x, int y, int w, int h)
{
    s.insert(s.end(), {0x02000000u | rgb, xy(x, y), xy(w, h)});
}

TEST_P(VkRendererTest, CopiesAndFillsEqualTheSoftwareBackEnd)
{
    struct Case {
        const char* what;
        int set, check;
        void (*add)(Words&);
    };
    const Case cases[] = {
        {"copy to the right, overlapping", 0, 0, [](Words& s) { copy_cmd(s, 100, 100, 104, 100, 64, 32); }},
        {"copy to the left and up, overlapping", 0, 0, [](Words& s) { copy_cmd(s, 100, 100, 97, 95, 64, 32); }},
        {"copy down, overlapping", 0, 0, [](Words& s) { copy_cmd(s, 200, 50, 203, 53, 40, 40); }},
        {"copy with mask set", 1, 0, [](Words& s) { copy_cmd(s, 0, 0, 300, 300, 50, 20); }},
        {"copy with mask check", 0, 1, [](Words& s) { copy_cmd(s, 0, 0, 300, 300, 50, 20); }},
        {"copy with mask set and check", 1, 1, [](Words& s) { copy_cmd(s, 10, 10, 12, 11, 50, 20); }},
        {"copy past the right and bottom edges", 0, 0, [](Words& s) { copy_cmd(s, 1000, 500, 20, 30, 64, 32); }},
        {"copy onto the edges", 0, 0, [](Words& s) { copy_cmd(s, 40, 40, 1010, 505, 30, 20); }},
        {"fill", 0, 0, [](Words& s) { fill_cmd(s, 0x30A0F0, 16, 20, 48, 33); }},
        {"fill wrapping at both edges", 0, 0, [](Words& s) { fill_cmd(s, 0xF8F8F8, 1008, 500, 32, 20); }},
        {"checked copy of masked pixels, then a checked copy over them", 0, 1,
         [](Words& s) {
             copy_cmd(s, 0, 0, 300, 300, 64, 16);
             copy_cmd(s, 500, 100, 300, 300, 64, 16);
         }},
        {"fill then copy of it", 1, 1,
         [](Words& s) {
             fill_cmd(s, 0x00FF00, 64, 64, 32, 32);
             copy_cmd(s, 60, 60, 70, 70, 40, 40);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Words bg = background(7);
        Words s;
        s.push_back(0xE6000000u | (c.set ? 1u : 0u) | (c.check ? 2u : 0u));
        c.add(s);
        EXPECT_SAME_VRAM(run_software(joined(bg, s)), run_vulkan(bg, s));
    }
}

// A pixel with the mask bit written by the CPU: a copy onto it with mask
// check on keeps it (the stencil mirrors the uploaded bit).
TEST_P(VkRendererTest, UploadedMaskBitGuardsAgainstACheckedCopy)
{
    const Words bg = background(9);
    Words s;
    upload(s, 400, 100, 2, 1, {0x801F, 0x03E0});
    s.push_back(0xE6000002u);
    copy_cmd(s, 0, 0, 400, 100, 2, 1);
    const Vram got = run_vulkan(bg, s);
    EXPECT_EQ(got[100 * kW + 400], 0x801F);
    EXPECT_EQ(got[100 * kW + 401], run_software(joined(bg, s))[100 * kW + 401]);
}

TEST_P(VkRendererTest, RestageAfterALoadIn15And24BitModes)
{
    host_vk_wiring_install();
    for (int depth24 = 0; depth24 < 2; depth24++) {
        SCOPED_TRACE(depth24 ? "24-bit" : "15-bit");
        gr_set_backend(GR_BACKEND_VULKAN);
        gpu_init();
        feed(background(11));
        gpu_write_gp1(0x08000000u | (depth24 ? 0x10u : 0u) | 1u);
        vk_flush_cpu_upload();
        // a state is loaded: the CPU copy changes under the back end
        const std::vector<uint16_t> loaded = random_pixels((size_t)kW * kH, 12 + depth24);
        std::copy(loaded.begin(), loaded.end(), gpu_get_vram());
        host_vk_neighbours()->vk_restage_vram_after_savestate();
        EXPECT_SAME_VRAM(Vram(loaded.begin(), loaded.end()), gpu_image());
    }
    host_vk_neighbours_reset();
}

TEST_P(VkRendererTest, StagingCacheReusesTheSmallestFit)
{
    struct Buf {
        VkBuffer b;
        VkDeviceMemory m;
        void* p;
    };
    auto take = [](VkDeviceSize n) {
        Buf x{};
        EXPECT_EQ(vk_make_staging(n, &x.b, &x.m, &x.p), 1);
        return x;
    };
    const Buf small = take(4096), big = take(1 << 20);
    vk_staging_release(small.b, small.m);
    vk_staging_release(big.b, big.m);
    EXPECT_EQ(take(4096).b, small.b);
    vk_staging_release(small.b, small.m);
    // seventeen at once: the last is not cached and goes when released
    std::vector<Buf> held;
    for (int i = 0; i < 17; i++) held.push_back(take(256));
    int cached = 0;
    for (const VkStagingEntry& e : g_vkr.staging) cached += e.buffer != VK_NULL_HANDLE;
    EXPECT_EQ(cached, 16);
    for (const Buf& b : held) vk_staging_release(b.b, b.m);
    for (const VkStagingEntry& e : g_vkr.staging) EXPECT_NE(e.buffer, held[16].b);
}

// With no work command buffer to be had, an upload records nothing and
// keeps its queue; it goes up once recording works again.
TEST_P(VkRendererTest, UploadWaitsForAWorkCommandBuffer)
{
    Words s = background(13);
    gr_set_backend(GR_BACKEND_VULKAN);
    gpu_init();
    vk_flush_cpu_upload();
    const VkCommandPool pool = g_vkr.work_pool;
    vk_gpu_sync_internal();
    g_vkr.work_pool = VK_NULL_HANDLE;
    feed(s);
    vk_flush_cpu_upload();
    EXPECT_GT(g_vkr.upq.count, 0);
    g_vkr.work_pool = pool;
    const Vram got = gpu_image();
    EXPECT_SAME_VRAM(run_software(s), got);
}

// A 24-bit movie frame on the display band stays out of the GPU images (it
// is presented from the CPU copy); a transfer of the whole VRAM goes up.
TEST_P(VkRendererTest, TwentyFourBitMovieFramesStayOnTheCpu)
{
    gr_set_backend(GR_BACKEND_VULKAN);
    gpu_init();
    const Words bg = background(21);
    feed(bg);
    vk_flush_cpu_upload();
    gpu_write_gp1(0x05000000u);                  // display at (0, 0)
    gpu_write_gp1(0x08000000u | 0x10u | 1u);     // 320 wide, 24-bit
    Words frame;
    upload(frame, 0, 0, 480, 240, random_pixels(480 * 240, 22));
    feed(frame);
    EXPECT_EQ(g_vkr.upq.count, 0) << "a movie frame was queued";
    const Vram kept = gpu_image();
    const Vram before = run_software(bg);
    EXPECT_SAME_VRAM(before, kept);

    gr_set_backend(GR_BACKEND_VULKAN);
    gpu_init();
    feed(bg);
    vk_flush_cpu_upload();
    gpu_write_gp1(0x08000000u | 0x10u | 1u);
    const Words whole = background(23);
    feed(whole);
    const Vram got = gpu_image();
    EXPECT_SAME_VRAM(run_software(whole), got);
}

// GPUREAD after a copy reads the copied pixel; a second read with nothing
// drawn in between does no GPU work.
TEST_P(VkRendererTest, VramReadsSynchroniseOnlyAfterGpuWork)
{
    const Words bg = background(31);
    Words s;
    copy_cmd(s, 10, 10, 600, 300, 4, 4);
    const Vram want = run_software(joined(bg, s));
    gr_set_backend(GR_BACKEND_VULKAN);
    gpu_init();
    feed(bg);
    feed(s);
    // the CPU mirror is not what is read: the GPU's pixel is
    gpu_get_vram()[300 * kW + 600] ^= 0x7FFF;
    EXPECT_EQ(gr_vram_read(600, 300), want[300 * kW + 600]);
    const uint32_t syncs = g_vkr.perf.sync, packs = g_vkr.perf.pack;
    EXPECT_EQ(gr_vram_read(601, 300), want[300 * kW + 601]);
    EXPECT_EQ(g_vkr.perf.sync, syncs);
    EXPECT_EQ(g_vkr.perf.pack, packs);
}

// Every pipeline the drawing paths can ask for is made (the validation
// layer checks each against its shaders), once.
TEST_P(VkRendererTest, EveryPipelineOfTheCacheIsMadeOnce)
{
    if (GetParam() != 1) GTEST_SKIP() << "pipelines do not depend on the scale";
    for (int kind = 0; kind < 3; kind++)
        for (int blend = 0; blend < 5; blend++)
            for (int st = 0; st < 3; st++)
                for (int off = 0; off < 2; off++) {
                    const VkPipeline p = vk_get_pipeline(kind, blend, st, off);
                    ASSERT_NE(p, VK_NULL_HANDLE) << kind << " " << blend << " " << st << " " << off;
                    EXPECT_EQ(vk_get_pipeline(kind, blend, st, off), p);
                }
}

// The layer is live: a plainly invalid call is logged.
TEST_P(VkRendererTest, ValidationLayerReportsAFault)
{
    VkBufferCreateInfo ci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    ci.size = 0; // invalid
    ci.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer b = VK_NULL_HANDLE;
    if (vk.CreateBuffer(g_vkr.dev, &ci, nullptr, &b) == VK_SUCCESS && b) vk.DestroyBuffer(g_vkr.dev, b, nullptr);
    EXPECT_NE(validation_messages().find("VUID-VkBufferCreateInfo-size"), std::string::npos) << validation_messages();
    clear_validation_messages();
}

// ---- presentation ----

int committed_frames()
{
    static char json[131072];
    vk_perf_json(json, sizeof json, 1000);
    const std::string j = json;
    return (int)std::count(j.begin(), j.end(), '{');
}

// Overlay sources of every kind, one larger than the window, counting the
// presenter's "done" calls.
std::vector<uint32_t> s_ovl_px(640 * 480, 0xFF112233u);
int s_ovl_done;
int ovl_osd(const uint32_t** p, int* w, int* h) { return *p = s_ovl_px.data(), *w = 100, *h = 20, 1; }
int ovl_volume(const uint32_t** p, int* w, int* h) { return *p = s_ovl_px.data(), *w = 40, *h = 200, 1; }
int ovl_rewind(const uint32_t** p, int* w, int* h) { return *p = s_ovl_px.data(), *w = 600, *h = 100, 1; }
float ovl_slide() { return 1.0f; }
int ovl_menu(const uint32_t** p, int* w, int* h) { return *p = s_ovl_px.data(), *w = 640, *h = 480, 1; }
int ovl_none(const uint32_t** p, int* w, int* h) { return *p = nullptr, *w = 10, *h = 10, 1; }
void ovl_done() { s_ovl_done++; }

// Every way a frame reaches the window, with the overlays over it, leaves
// no validation message and the GPU's VRAM untouched; each presented frame
// is one committed record and one "done" call to the overlay owner.
TEST_P(VkRendererTest, EveryPresentPathRunsCleanWithTheOverlays)
{
    const Words bg = background(41);
    const Vram want = run_software(bg);
    gr_set_backend(GR_BACKEND_VULKAN);
    gpu_init();
    feed(bg);
    GpuPresentNeighbours row = *gpu_present_neighbours_neutral();
    row.osd_image = ovl_osd;
    row.osd_volume_image = ovl_volume;
    row.rewind_image = ovl_rewind;
    row.rewind_slide = ovl_slide;
    row.menu_image = ovl_menu;
    row.osd_present_done = ovl_done;
    gpu_present_neighbours_set(&row);
    s_ovl_done = 0;
    const int before = committed_frames();
    EXPECT_EQ(vk_renderer_present_vram(0, 0, 320, 240, 0, 0), 1);
    EXPECT_EQ(vk_renderer_present_vram(16, 8, 640, 480, 1, 1), 1);
    // past the edge of VRAM: clamped, not a blit outside the image
    EXPECT_EQ(vk_renderer_present_vram(1000, 500, 320, 240, 0, 0), 1);
    std::vector<uint32_t> cpu(320 * 224, 0xFF804020u);
    vk_renderer_present_cpu(cpu.data(), 320, 224, 0, 1);
    vk_renderer_present_cpu(cpu.data(), 160, 112, 1, 0); // another size: the cache is made again
    vk_renderer_present_cpu(nullptr, 320, 224, 0, 0);    // a blank frame instead
    // an overlay reporting no pixels counts as none
    row.menu_image = ovl_none;
    vk_renderer_present_blank();
    // no overlay at all: the owner is still told
    gpu_present_neighbours_set(gpu_present_neighbours_neutral());
    row = *gpu_present_neighbours_neutral();
    row.osd_present_done = ovl_done;
    gpu_present_neighbours_set(&row);
    vk_renderer_set_display_aspect(16, 9);
    EXPECT_EQ(vk_renderer_present_vram(0, 0, 320, 240, 0, 0), 1);
    vk_renderer_set_display_aspect(0, 9);
    EXPECT_EQ(vk_renderer_present_vram(0, 0, 320, 240, 0, 0), 1);
    gpu_present_neighbours_set(nullptr);
    EXPECT_EQ(s_ovl_done, 9);
    EXPECT_EQ(committed_frames() - before, 9);
    EXPECT_EQ(vk_present_pass_failed(), 0);
    // no wide surface under the key: the caller presents VRAM instead,
    // and nothing was presented
    EXPECT_EQ(vk_renderer_present_wide(0, 0, 240, 0), 0);
    EXPECT_EQ(committed_frames() - before, 9);
    // with one, both filters, rows past the bottom
    gr_wide_configure(424, 52);
    gr_wide_set_target(0);
    gr_wide_clear(0, 0, 512, 0x7C00);
    EXPECT_EQ(vk_renderer_present_wide(0, 0, 240, 0), 1);
    EXPECT_EQ(vk_renderer_present_wide(0, 400, 240, 1), 1);
    EXPECT_EQ(vk_renderer_present_wide(320, 0, 240, 0), 0);
    gr_wide_configure(0, 0);
    EXPECT_EQ(committed_frames() - before, 11);
    EXPECT_SAME_VRAM(want, gpu_image());
}

// A present pass that cannot be made says so once and every later frame
// blits, through the same frame protocol.
TEST_P(VkRendererTest, APresentPassFailureBlitsWithOneMessage)
{
    feed(background(43));
    const int before = committed_frames();
    vk_present_fail_next_pass();
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 4; i++) EXPECT_EQ(vk_renderer_present_vram(0, 0, 320, 240, i & 1, 0), 1);
    // past the edge of VRAM: the blit stays inside the image
    EXPECT_EQ(vk_renderer_present_vram(1000, 500, 320, 240, 0, 0), 1);
    // a wide surface blits too, rows past its bottom cut
    VK_BACKEND.wide_configure(424, 52);
    VK_BACKEND.wide_set_target(0);
    EXPECT_EQ(vk_renderer_present_wide(0, 400, 240, 1), 1);
    VK_BACKEND.wide_configure(0, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string line = "kelvanite: vulkan: present pass unavailable, using blit\n";
    size_t n = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) n++;
    EXPECT_EQ(n, 1u) << out;
    EXPECT_EQ(vk_present_pass_failed(), 1);
    EXPECT_EQ(committed_frames() - before, 6);
}

INSTANTIATE_TEST_SUITE_P(Scales, VkRendererTest, ::testing::Values(1, 2));

// A start that fails half-way (no driver to make an instance on) says why,
// registers nothing and leaves no handle behind; a later start works.
TEST(VkRendererOff, FailedStartLeavesNothingBehind)
{
    ASSERT_NE(window(), nullptr);
    const char* icd = getenv("VK_ICD_FILENAMES");
    const std::string saved = icd ? icd : "";
    setenv("VK_ICD_FILENAMES", "/nonexistent/icd.json", 1);
    ::testing::internal::CaptureStdout();
    const int ok = vk_renderer_init_context(window());
    const std::string said = ::testing::internal::GetCapturedStdout();
    if (icd)
        setenv("VK_ICD_FILENAMES", saved.c_str(), 1);
    else
        unsetenv("VK_ICD_FILENAMES");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(said.rfind("kelvanite: vulkan: ", 0), 0u) << said;
    EXPECT_EQ(said.find("ready"), std::string::npos) << said;
    EXPECT_EQ(vk_renderer_ready(), 0);
    EXPECT_EQ(g_vkr.instance, VK_NULL_HANDLE);
    EXPECT_EQ(g_vkr.dev, VK_NULL_HANDLE);
    EXPECT_EQ(vk_backend_get(), nullptr);
    ASSERT_EQ(vk_renderer_init_context(window()), 1);
    vk_renderer_shutdown();
    EXPECT_EQ(vk_backend_get(), nullptr);
    clear_validation_messages(); // the loader's complaint about the missing driver
}

TEST(VkRendererOff, SettersKeepWhatTheyStore)
{
    ASSERT_EQ(vk_renderer_ready(), 0);
    EXPECT_EQ(VK_BACKEND.set_scale(3), 3);
    EXPECT_EQ(VK_BACKEND.set_scale(0), 3);
    EXPECT_EQ(VK_BACKEND.set_scale(5), 3);
    EXPECT_EQ(VK_BACKEND.scale(), 3);
    VK_BACKEND.set_scale(1);
    VK_BACKEND.set_texture_window(0xFFFFFu);
    EXPECT_EQ(g_vkr.tw_mask_x, 31);
    EXPECT_EQ(g_vkr.tw_mask_y, 31);
    EXPECT_EQ(g_vkr.tw_off_x, 31);
    EXPECT_EQ(g_vkr.tw_off_y, 31);
    VK_BACKEND.set_perspective_triangle(1, 1.0f, 0.0f, 2.0f);
    EXPECT_EQ(g_vkr.pq_valid, 0); // a weight of 0: no perspective, weights kept
    EXPECT_FLOAT_EQ(g_vkr.pq[2], 2.0f);
    VK_BACKEND.set_precise_triangle(1, 65536 * 3, 32768, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(g_vkr.pc_x[0], 3.0f);
    EXPECT_FLOAT_EQ(g_vkr.pc_y[0], 0.5f);
    VK_BACKEND.set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(g_vkr.pc_valid, 0);
    EXPECT_FLOAT_EQ(g_vkr.pc_x[0], 3.0f); // untouched
    VK_BACKEND.set_draw_area(5, 6, 700, 400);
    int x1 = -1, y2 = -1;
    VK_BACKEND.get_draw_area(&x1, nullptr, nullptr, &y2);
    EXPECT_EQ(x1, 5);
    EXPECT_EQ(y2, 400);
}

TEST(VkRendererOff, ShutdownWithoutADeviceDoesNothing)
{
    vk_renderer_shutdown();
    EXPECT_EQ(vk_renderer_ready(), 0);
    // the present pass's failure ends with its context
    EXPECT_EQ(vk_present_pass_failed(), 0);
    // without a context nothing is presented: the caller shows the frame
    EXPECT_EQ(vk_renderer_present_vram(0, 0, 320, 240, 0, 0), 0);
    EXPECT_EQ(vk_renderer_present_wide(0, 0, 240, 0), 0);
    vk_renderer_present_blank();
    vk_renderer_sync_cpu();
    // without a context the copy slot still copies on the CPU copy
    gpu_init();
    uint16_t* v = gpu_get_vram();
    v[0] = 0x1234;
    VK_BACKEND.init(v);
    VK_BACKEND.copy_rect(0, 0, 5, 5, 1, 1);
    EXPECT_EQ(v[5 * kW + 5], 0x1234);
}

} // namespace
