// HD movie-pack tests: index files built field by field, frame images
// written with stb_image_write, packs in a per-test folder, and pictures
// made of flat cells whose signature is known by construction.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <stb_image_write.h>

#include "support/switches.h"
#include "devices/fmv_hd/fmv_hd.h"
#include "devices/fmv_hd/fmv_hd_format.h"
#include "support/temp_dir.h"

namespace fmv_test {

struct Index {
    bool legacy = false;
    uint32_t frames = 1, sig_w = 4, sig_h = 2, hd_per_frame = 1, rate_num = 0, rate_den = 0;
    uint32_t crop_w = 0, crop_h = 0, ref_w = 0, ref_h = 0;
    int32_t crop_x = 0, crop_y = 0, lba_first = 0, lba_last = 0;
    std::vector<uint8_t> signatures; // frames * sig_w * sig_h; zeros when empty
    std::vector<int32_t> lba;        // version 3: one per frame; 0, 10, 20 ... when empty

    std::vector<uint8_t> bytes() const
    {
        const char* magic = legacy ? "FMVHD002" : "FMVHD003";
        std::vector<uint8_t> b(magic, magic + 8);
        auto put = [&b](uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
        };
        for (uint32_t v : {frames, sig_w, sig_h, hd_per_frame, rate_num, rate_den, crop_w, crop_h, ref_w, ref_h})
            put(v);
        put((uint32_t)crop_x);
        put((uint32_t)crop_y);
        if (!legacy) {
            put((uint32_t)lba_first);
            put((uint32_t)lba_last);
        }
        std::vector<uint8_t> sig = signatures;
        sig.resize((size_t)frames * sig_w * sig_h);
        b.insert(b.end(), sig.begin(), sig.end());
        if (!legacy)
            for (uint32_t k = 0; k < frames; ++k) put((uint32_t)(k < lba.size() ? lba[k] : (int32_t)(10 * k)));
        return b;
    }
};

inline void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& data)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), (std::streamsize)data.size());
}
inline void write_text(const std::filesystem::path& p, const std::string& s)
{
    write_file(p, std::vector<uint8_t>(s.begin(), s.end()));
}

// A w x h RGBA image, the same for every call with the same seed.
inline std::vector<uint8_t> pattern(int w, int h, uint8_t seed)
{
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[((size_t)y * w + x) * 4];
            p[0] = (uint8_t)(x * 3 + seed);
            p[1] = (uint8_t)(y * 5 + seed);
            p[2] = (uint8_t)(seed * 7);
            p[3] = 255;
        }
    return px;
}

inline void write_png(const std::filesystem::path& p, int w, int h, const std::vector<uint8_t>& rgba)
{
    std::filesystem::create_directories(p.parent_path());
    ASSERT_NE(stbi_write_png(p.c_str(), w, h, 4, rgba.data(), w * 4), 0) << p;
}
inline void write_jpg(const std::filesystem::path& p, int w, int h, const std::vector<uint8_t>& rgba)
{
    std::filesystem::create_directories(p.parent_path());
    ASSERT_NE(stbi_write_jpg(p.c_str(), w, h, 4, rgba.data(), 95), 0) << p;
}

inline uint8_t luma(uint32_t p)
{
    return (uint8_t)((77u * ((p >> 16) & 0xFF) + 150u * ((p >> 8) & 0xFF) + 29u * (p & 0xFF)) >> 8);
}

// A picture of cols x rows flat cells of cw x ch pixels; grey levels chosen
// so each cell's luminance is the given byte.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    static Picture of_cells(int cols, int rows, int cw, int ch, const std::vector<uint8_t>& levels)
    {
        Picture p;
        p.width = cols * cw;
        p.height = rows * ch;
        p.px.resize((size_t)p.width * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t g = levels[(size_t)(y / ch) * cols + x / cw];
                p.px[(size_t)y * p.width + x] = g << 16 | g << 8 | g;
            }
        return p;
    }
    // what a signature of sig_w x sig_h cells over the whole picture holds
    // when the cells line up with the flat ones
    std::vector<uint8_t> cell_lumas(int cols, int rows) const
    {
        std::vector<uint8_t> s;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) s.push_back(luma(px[(size_t)(r * height / rows) * width + c * width / cols]));
        return s;
    }
};

inline FmvHdTimeline timeline(uint64_t cycle = 0, uint32_t decode = 1)
{
    FmvHdTimeline t{};
    t.guest_cycle = cycle;
    t.presented_frames = cycle / 564480;
    t.decode_serial = decode;
    return t;
}

// Presents until the decoders have the frame ready (or about 10 s passed).
// An earlier frame stands in while the wanted one is still decoding, so a
// caller that knows what the wanted frame looks like waits for it.
template <class Wanted>
inline int present_until(const Picture& pic, const FmvHdTimeline& tl, FmvHdFrame* out, Wanted wanted)
{
    for (int i = 0; i < 2000; ++i) {
        if (gpu_fmv_hd_lookup(pic.px.data(), pic.width, pic.height, 0, &tl, out) && wanted(*out)) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}
inline int present_until_ready(const Picture& pic, const FmvHdTimeline& tl, FmvHdFrame* out, int want_width = 0)
{
    return present_until(pic, tl, out, [want_width](const FmvHdFrame& f) {
        return want_width == 0 || f.width == want_width;
    });
}

inline std::string debug_json()
{
    char buf[1024];
    gpu_fmv_hd_debug_json(buf, sizeof buf);
    return buf;
}

// Each test starts and ends with the module shut down and its switches unset.
class FmvHdTest : public ::testing::Test {
public:
    psxtest::TempDir dir{"fmvhd"};
    std::filesystem::path root() const { return dir.path() / "fmv_hd"; }
    void SetUp() override
    {
        gpu_fmv_hd_shutdown();
        psxtest::set_switch("PSX_FMV_HD_DIR", root().c_str());
        psxtest::set_switch("PSX_FMV_HD_LEGACY", nullptr);
    }
    void TearDown() override
    {
        gpu_fmv_hd_shutdown();
        psxtest::set_switch("PSX_FMV_HD_DIR", nullptr);
        psxtest::set_switch("PSX_FMV_HD_LEGACY", nullptr);
    }
    void add_movie(const std::string& name, const Index& index)
    {
        write_file(root() / name / "index.bin", index.bytes());
    }
    // The pack of one movie "m" with the given index and an 8 x 8 PNG as
    // its first HD frame.
    void one_movie(const Index& index, uint8_t seed)
    {
        add_movie("m", index);
        write_text(root() / "liste.txt", "m\n");
        write_png(frame("m", 0, "png"), 8, 8, pattern(8, 8, seed));
    }
    std::filesystem::path frame(const std::string& movie, int n, const char* ext) const
    {
        char file[32];
        snprintf(file, sizeof file, "%06d.%s", n, ext);
        return root() / movie / "frames" / file;
    }
};

} // namespace fmv_test
