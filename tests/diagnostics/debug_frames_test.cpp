// The recorded-frame commands over a started server: the display ring
// recorded by the per-frame entry (its picture decoding to the display
// read-out of the frame, its raw VRAM file, its files created new in the
// output folder, the frames it forgot, the capture freeze), the presented
// images, fingerprints and latency on injected records, and the dirty-break
// trap.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "core/diag_sink.h"
#include "diagnostics/debug_cmd_frames.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_server_fixture.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/present_image_ring.h"
#include "gpu/gpu_core.h"

namespace {

namespace fs = std::filesystem;

void show_display(int x, int y)
{
    gpu_write_gp1(0x03000000u);
    gpu_write_gp1(0x05000000u | (uint32_t(y) << 10) | uint32_t(x));
    gpu_write_gp1(0x06000000u | ((608u + 2560u) << 12) | 608u);
    gpu_write_gp1(0x07040010u);
    gpu_write_gp1(0x08000001u);
}

// Spreads the index over the bits so that neighbouring words differ and a shifted read-out shows
// up. The product wraps, which is well defined for unsigned values. Two different salts give a
// different value in every word, so a picture taken from the wrong frame can't match by chance.
void paint_vram(uint16_t salt)
{
    uint16_t* v = gpu_get_vram();
    for (uint32_t i = 0; i < 1024u * 512u; i++) v[i] = uint16_t(i * 2654435761u >> 13) ^ salt;
}

// The text ends without the closing brace, so it also matches a reply with more members after the
// error.
std::string err(const char* text) { return std::string("\"ok\":false,\"error\":\"") + text + "\""; }

class DebugFrames : public psxtest::DebugServerFixture {
protected:
    CPUState cpu{};
    // The output folder, the GPU state and the CPU pointer are all in place before start(), so the
    // first request already finds them.
    void SetUp() override
    {
        debug_out_set_dir(out_dir());
        gpu_init();
        gpu_reset_state(1);
        debug_server_set_cpu(&cpu);
        start();
    }
    // The server is stopped before the CPU pointer is withdrawn, because that pointer refers to a
    // member of this fixture object. The unfreeze matters too: the last test leaves the capture
    // frozen, which would keep later tests from recording frames.
    void TearDown() override
    {
        stop();
        debug_capture_set_frozen(0);
        debug_server_set_cpu(nullptr);
        debug_out_set_dir({});
        std::error_code ec;
        fs::remove_all(out_dir(), ec);
    }
    static fs::path out_dir() { return s_dir->path() / "debug_out"; }
    // A mismatch is reported here together with the request and the whole reply. The result is
    // also returned, so a caller can wrap it in ASSERT_TRUE when the next steps need the file that
    // the request creates.
    bool has(const std::string& request, const std::string& text)
    {
        const std::string reply = ask(request);
        EXPECT_NE(reply.find(text), std::string::npos) << request << "\n" << reply;
        return reply.find(text) != std::string::npos;
    }
};

TEST_F(DebugFrames, TheDisplayRingKeepsTheRecordedPictures)
{
    // before any frame was recorded the checks come first, then the ring
    has(R"({"cmd":"display_ring_get","path":"a.png"})", err("missing frame"));
    has(R"({"cmd":"display_ring_get","frame":3})", err("missing path"));

    show_display(128, 32);
    s_frame_count = 200;
    paint_vram(0);
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    // The expected picture is read out pixel by pixel before the frame is recorded, as 3 bytes
    // each. It has to be taken now, since the VRAM is painted over after the recording.
    std::vector<uint8_t> want(320 * 240 * 3);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            uint8_t* o = &want[(y * 320 + x) * 3];
            gpu_display_pixel_rgb(&info, x, y, &o[0], &o[1], &o[2]);
        }
    const std::vector<uint16_t> vram200(gpu_get_vram(), gpu_get_vram() + 1024 * 512);
    debug_server_record_frame(); // frame 200
    paint_vram(0x5555);          // what later frames show is not frame 200's
    debug_server_record_frame(); // frame 201

    has(R"({"cmd":"display_ring_stats"})", "\"capacity\":64,\"valid\":2,\"oldest_frame\":200,\"newest_frame\":201");
    ASSERT_TRUE(has(R"({"cmd":"display_ring_get","frame":200,"path":"f200.png"})",
                    "\"frame\":200,\"path\":\"f200.png\",\"width\":320,\"height\":240,\"depth24\":0"));
    int w = 0, h = 0, n = 0;
    uint8_t* png = stbi_load((out_dir() / "f200.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), png)) << "the picture is frame 200's display read-out";
    stbi_image_free(png);

    ASSERT_TRUE(has(R"({"cmd":"display_ring_aux","frame":200,"path":"f200.vram"})", "\"vram_words\":524288"));
    std::ifstream raw(out_dir() / "f200.vram", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(raw), {}};
    ASSERT_EQ(bytes.size(), 1024u * 512u * 2u);
    // The casts to uint8_t are needed because char may be signed: a byte of 0x80 or more would
    // otherwise extend its sign into the upper bits and spoil the combined word.
    EXPECT_EQ(uint8_t(bytes[2 * 777]) | uint8_t(bytes[2 * 777 + 1]) << 8, vram200[777]) << "little-endian words";

    // a file already there is never replaced; names stay bare
    has(R"({"cmd":"display_ring_get","frame":201,"path":"f200.png"})", err("file exists"));
    has(R"({"cmd":"display_ring_aux","frame":201,"path":"../f.vram"})", err("bad file name"));

    // frozen: the next frame is not recorded
    debug_capture_set_frozen(1);
    // The frame counter moves on although nothing is stored, so 202 stays a gap in the ring.
    debug_server_record_frame(); // 202
    debug_capture_set_frozen(0);
    has(R"({"cmd":"display_ring_get","frame":202,"path":"f202.png"})", err("frame not in display ring"));

    // frame 200's slot is taken by frame 264
    for (int i = 0; i < 62; i++) debug_server_record_frame();
    // The loop above recorded frames 203 to 264. With 64 slots, 200 and 264 both leave a remainder
    // of 8, so they share a slot. Frames 201 to 264 are 64 numbers, and the gap at 202 leaves 63
    // valid.
    has(R"({"cmd":"display_ring_get","frame":200,"path":"gone.png"})", err("frame not in display ring"));
    has(R"({"cmd":"display_ring_stats"})", "\"valid\":63,\"oldest_frame\":201,\"newest_frame\":264");
    // and the fingerprint ring counted every recorded frame
    has(R"({"cmd":"frame_fingerprint","frame_lo":263,"count":5})", "\"entries\":[{\"frame\":263,");
    has(R"({"cmd":"frame_fingerprint","reset_on_load":1})", "\"ok\":true,\"armed\":1}");
}

TEST_F(DebugFrames, PresentedImagesAndLatencyOnInjectedRecords)
{
    has(R"({"cmd":"present_image_ring_get","path":"p.png"})", err("need frame or sequence and path"));
    // a 240 x 240 frame boxed to a 120-row thumbnail
    std::vector<uint32_t> argb(240 * 240, 0xFF204080u);
    present_image_ring_push_argb(900, argb.data(), 240, 240, 240);
    uint32_t lo = 0, hi = 0;
    present_image_ring_sequence_span(&lo, &hi);
    has(R"({"cmd":"present_image_ring_stats"})", "\"capacity\":600,\"height\":120");
    // A lookup by frame reports sequence -1; the lookup by sequence below reports both numbers.
    has(R"({"cmd":"present_image_ring_get","frame":900,"path":"p900.png"})",
        "\"frame\":900,\"sequence\":-1,\"width\":120,\"height\":120");
    has("{\"cmd\":\"present_image_ring_get\",\"sequence\":" + std::to_string(hi) + ",\"path\":\"pseq.png\"}",
        "\"frame\":900,\"sequence\":" + std::to_string(hi));
    int w = 0, h = 0, n = 0;
    uint8_t* png = stbi_load((out_dir() / "p900.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr);
    // RGB565 expanded as (R5 << 3), (G6 << 2), (B5 << 3)
    EXPECT_EQ(png[0], 0x20);
    EXPECT_EQ(png[1], 0x40);
    EXPECT_EQ(png[2], 0x80);
    stbi_image_free(png);
    has(R"({"cmd":"present_image_ring_get","frame":901,"path":"none.png"})",
        err("image not in presented-image ring"));

    // Three frames are begun so that the raw request with a count of 2 has more to choose from
    // than it may return.
    for (int f = 0; f < 3; f++) {
        latency_ring_frame_begin();
        latency_ring_mark(1);
        latency_ring_mark(2);
        latency_ring_mark(3);
    }
    has(R"({"cmd":"latency","window":3})", "\"summary\":{\"backend\":");
    const std::string raw = ask(R"({"cmd":"latency","raw":1,"count":2})");
    EXPECT_NE(raw.find("\"frames\":[{\"f\":"), std::string::npos) << raw;
    size_t records = 0;
    // Each search starts one character after the last match, so every record is counted once and
    // the loop ends when find returns npos.
    for (size_t at = raw.find("{\"f\":"); at != std::string::npos; at = raw.find("{\"f\":", at + 1)) records++;
    EXPECT_EQ(records, 2u) << raw;
}

TEST_F(DebugFrames, TheDirtyBreakTrapsOnceInsideItsRange)
{
    has(R"({"cmd":"dirty_break_state"})", "\"active\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\"");
    has(R"({"cmd":"dirty_break_range","hi":"0x80010010"})", err("missing lo"));
    has(R"({"cmd":"dirty_break_range","lo":"0x80010000"})", err("missing hi"));
    has(R"({"cmd":"dirty_break_range","lo":"0x80010000","hi":"0x80010000"})", err("invalid range"));
    // a bare decimal number reads as its value
    has(R"({"cmd":"dirty_break_range","lo":65536,"hi":"0x10010"})",
        "\"active\":true,\"lo\":\"0x00010000\",\"hi\":\"0x00010010\"");

    // The registers are 31 for ra, 4 for a0, 7 for a3 and 29 for sp. The arguments left at zero
    // show that the reply doesn't mix up its fields.
    CPUState c{};
    c.gpr[31] = 0x80011234u;
    c.gpr[4] = 4;
    c.gpr[7] = 7;
    c.gpr[29] = 0x801FFF00u;
    s_frame_count = 77;
    // The range is half open: 0x10010 is outside and 0x1000C inside. A hit disarms the trap, so
    // the same address returns 0 the second time, while the registers of the hit stay readable in
    // the state.
    EXPECT_EQ(debug_server_dirty_break_maybe_pause(0x10010, &c), 0) << "hi is outside";
    EXPECT_EQ(debug_server_dirty_break_maybe_pause(0x1000C, &c), 1);
    EXPECT_EQ(debug_server_dirty_break_maybe_pause(0x1000C, &c), 0) << "one shot";
    has(R"({"cmd":"dirty_break_state"})",
        "\"active\":false,\"lo\":\"0x00010000\",\"hi\":\"0x00010010\",\"hits\":1,\"target\":\"0x0001000C\","
        "\"ra\":\"0x80011234\",\"a0\":\"0x00000004\",\"a1\":\"0x00000000\",\"a2\":\"0x00000000\","
        "\"a3\":\"0x00000007\",\"sp\":\"0x801FFF00\",\"frame\":77,\"paused\":false");
    // re-arming keeps the hit count; clearing disarms
    has(R"({"cmd":"dirty_break_range","lo":"0x0","hi":"0x100"})", "\"active\":true");
    has(R"({"cmd":"dirty_break_clear"})", "\"ok\":true}");
    // 0x10 lies inside the range just set, so the 0 comes from the clearing alone. The bounds
    // themselves stay in the state reply.
    EXPECT_EQ(debug_server_dirty_break_maybe_pause(0x10, nullptr), 0);
    has(R"({"cmd":"dirty_break_state"})", "\"active\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000100\",\"hits\":1,");

    // A freeze frame of 0 means none is set. Frame 50 is already past at frame 77, so the capture
    // freezes at once, and a negative frame leaves the setting as it was.
    has(R"({"cmd":"capture_freeze"})", "\"freeze_frame\":0,\"cur_frame\":77,\"frozen\":0");
    has(R"({"cmd":"capture_freeze","frame":50})", "\"freeze_frame\":50,\"cur_frame\":77,\"frozen\":1");
    has(R"({"cmd":"capture_freeze","frame":-1})", "\"freeze_frame\":50");
}

} // namespace
