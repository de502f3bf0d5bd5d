// GP0 front-end cost: CPU-to-VRAM upload words and small flat triangle
// packets pushed word by word through gpu_write_gp0 into the software back end.
#include <chrono>
#include <cstdio>

#include "host/startup/psx_runtime.h"
#include "gpu/gpu_core.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    psx_runtime_install(); // every device in place, as the program has them
    gpu_init();
    gpu_write_gp0(0xE3000000u);
    gpu_write_gp0(0xE4000000u | 1023u | (511u << 10));

    const int uploads = 20;
    auto t0 = std::chrono::steady_clock::now();
    for (int n = 0; n < uploads; ++n) {
        gpu_write_gp0(0xA0000000u);
        gpu_write_gp0(0);
        gpu_write_gp0(0);  // 1024 x 512
        for (uint32_t i = 0; i < 512u * 512u; ++i) gpu_write_gp0(i * 0x00010001u);
    }
    const double upload_s = seconds_since(t0);
    std::printf("gp0_upload_words %.2f ns/word\n", upload_s * 1e9 / (uploads * 512.0 * 512.0));

    const int tris = 200000;
    t0 = std::chrono::steady_clock::now();
    for (int n = 0; n < tris; ++n) {
        const uint32_t x = (uint32_t)(n * 37) & 1015, y = (uint32_t)(n * 11) & 503;
        gpu_write_gp0(0x20000000u | (uint32_t)n);
        gpu_write_gp0((y << 16) | x);
        gpu_write_gp0((y << 16) | (x + 8));
        gpu_write_gp0(((y + 8) << 16) | x);
    }
    const double tri_s = seconds_since(t0);
    std::printf("gp0_flat_triangle_8px %.2f ns/packet\n", tri_s * 1e9 / tris);
    return 0;
}
