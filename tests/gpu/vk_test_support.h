// What the Vulkan back-end tests share: the validation layer's log (which
// must stay empty), the hidden window, GP0 packet helpers, the runs of one
// stream on the software and the Vulkan back end, the read of the GPU's
// VRAM image alone, and the fixture that brings a context up per scale.
#pragma once
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gr_neighbours.h"
#include "gpu/present_neighbours.h"
#include "gpu/vk_perf.h"
#include "gpu/vk_pipeline.h"
#include "gpu/vk_present.h"
#include "gpu/vk_renderer.h"
#include "gpu/vk_resources.h"
#include "gpu/vk_state.h"
#include "gpu/vk_transfer.h"
#include "host/present/host_vk_neighbours.h"
#include "host/present/host_vk_wiring.h"
#include "platform/psx_sdl_video.h"
#include "support/temp_dir.h"

namespace vktest {

constexpr int kW = 1024, kH = 512;
using Vram = std::vector<uint16_t>;
using Words = std::vector<uint32_t>;

// The layer reads its settings once, at its first instance: the folder
// lives for the whole program.
struct Validation : ::testing::Environment {
    psxtest::TempDir* dir = nullptr;
    std::string log;
    void SetUp() override
    {
        dir = new psxtest::TempDir("vk_validation");
        log = dir->str("validation.log");
        std::ofstream f(dir->str("vk_layer_settings.txt"));
        f << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
          << "khronos_validation.report_flags = error,warn,perf\n"
          << "khronos_validation.log_filename = " << log << "\n";
        f.close();
        setenv("VK_LAYER_SETTINGS_PATH", dir->str().c_str(), 1);
    }
    void TearDown() override { delete dir; }
};
inline Validation* g_validation = static_cast<Validation*>(::testing::AddGlobalTestEnvironment(new Validation));

inline std::string validation_messages()
{
    std::ifstream f(g_validation->log);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void clear_validation_messages() { std::ofstream(g_validation->log, std::ios::trunc); }

inline PsxSdlWindow* window()
{
    static PsxSdlWindow* w = [] {
        char err[256] = {};
        if (!psx_sdl_video_init(err, sizeof err)) return (PsxSdlWindow*)nullptr;
        return psx_sdl_create_window("vk test", 64, 64, PSX_WINDOW_VULKAN | PSX_WINDOW_HIDDEN);
    }();
    return w;
}

inline uint32_t xy(int x, int y) { return ((uint32_t)(y & 0xFFFF) << 16) | ((uint32_t)x & 0xFFFF); }

// A CPU-to-VRAM upload packet of w x h pixels.
inline void upload(Words& s, int x, int y, int w, int h, const std::vector<uint16_t>& px)
{
    s.push_back(0xA0000000u);
    s.push_back(xy(x, y));
    s.push_back(xy(w, h));
    const size_t n = (size_t)w * h;
    for (size_t i = 0; i < n; i += 2) s.push_back(px[i] | (uint32_t)(i + 1 < n ? px[i + 1] : 0) << 16);
}

inline std::vector<uint16_t> random_pixels(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(n);
    for (auto& p : v) p = (uint16_t)rng();
    return v;
}

// The whole VRAM: random words, mask bits included.
inline Words background(uint32_t seed)
{
    Words s;
    upload(s, 0, 0, kW, kH, random_pixels((size_t)kW * kH, seed));
    return s;
}

inline void feed(const Words& words)
{
    for (uint32_t w : words) gpu_write_gp0(w);
}

inline Vram run_software(const Words& words)
{
    gr_set_backend(GR_BACKEND_SOFTWARE);
    gpu_init();
    feed(words);
    const uint16_t* v = gpu_get_vram();
    return Vram(v, v + kW * kH);
}

// What the GPU holds, and nothing else.
inline Vram gpu_image()
{
    vk_flush_cpu_upload();
    EXPECT_EQ(g_vkr.upq.count, 0);
    uint16_t* v = gpu_get_vram();
    for (int i = 0; i < kW * kH; i++) v[i] = (uint16_t)(0x5A5A ^ i);
    g_vkr.gpu_dirty = 1;
    Vram out((size_t)kW * kH);
    gr_vram_transfer_out(0, 0, kW, kH, out.data());
    EXPECT_EQ(g_vkr.gpu_dirty, 0) << "the read-back did not run";
    return out;
}

// The background goes up on its own first, so that what follows is
// queued and uploaded by itself.
inline Vram run_vulkan(const Words& background, const Words& words)
{
    gr_set_backend(GR_BACKEND_VULKAN);
    gpu_init();
    feed(background);
    vk_flush_cpu_upload();
    feed(words);
    return gpu_image();
}

inline Words joined(Words a, const Words& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string differences(const Vram& want, const Vram& got, int* count)
{
    std::string out;
    int n = 0;
    for (int i = 0; i < kW * kH; i++)
        if (want[i] != got[i] && n++ < 6) {
            char b[80];
            snprintf(b, sizeof b, " (%d,%d) want %04X got %04X", i % kW, i / kW, want[i], got[i]);
            out += b;
        }
    *count = n;
    return out;
}

#define EXPECT_SAME_VRAM(want, got)                              \
    do {                                                         \
        int n_ = 0;                                              \
        const std::string d_ = differences((want), (got), &n_); \
        EXPECT_EQ(n_, 0) << d_;                                  \
    } while (0)

class VkRendererTest : public ::testing::TestWithParam<int> {
protected:
    std::string init_output;
    void SetUp() override
    {
        ASSERT_NE(window(), nullptr) << psx_sdl_get_error();
        clear_validation_messages();
        VK_BACKEND.set_scale(GetParam());
        ::testing::internal::CaptureStdout();
        const int ok = vk_renderer_init_context(window());
        init_output = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(ok, 1) << init_output;
        ASSERT_EQ(g_vkr.scale, GetParam());
        // the images are made: another scale is refused
        EXPECT_EQ(VK_BACKEND.set_scale(GetParam() == 1 ? 2 : 1), GetParam());
    }
    void TearDown() override
    {
        vk_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
        EXPECT_EQ(validation_messages(), "");
    }
};

} // namespace vktest
