// The launcher window on a virtual X display: the OpenGL 3.3 core context,
// the fit to a forced usable area, and SDL kept running for the game.
#include <gtest/gtest.h>

#include "launcher/launcher_entry.h"
#include "launcher/launcher_platform.h"
#include "platform/psx_sdl_app.h"
#include "platform/psx_sdl_display.h"
#include "support/switches.h"

namespace {

// Opens real windows through launcher_platform and checks what ends up in the LauncherPlatform
// struct: sizes, scale and context on open, new metrics after a refresh, null pointers after
// close. Switches and the quit-SDL flag are process-wide, so a test sets what it depends on before
// opening and clears its switches at the end. The fixture in the second half holds one window open
// per test, because uploading and reading back textures needs a current GL context. The last two
// tests open no window themselves: one drives a virtual gamepad, the other runs the built program
// in a shell and reads the files it leaves.
TEST(LauncherWindow, OpensAGl33CoreContextAndClosesEverything)
{
    psxtest::set_switch("LNG_FORCE_USABLE_BOUNDS", nullptr);
    // With the quit flag set, the close below must also shut SDL down, which the final
    // video_running check relies on; the next test covers the opposite setting.
    launcher_platform_set_quit_sdl(1);
    LauncherPlatform p;
    ASSERT_NE(launcher_platform_open(&p, "Test launcher", 900, 640), 0);
    ASSERT_NE(p.window, nullptr);
    ASSERT_NE(p.gl_context, nullptr);
    int major = 0, minor = 0, profile = 0;
    psx_sdl_gl_get_attribute(PSX_GL_CONTEXT_MAJOR_VERSION, &major);
    psx_sdl_gl_get_attribute(PSX_GL_CONTEXT_MINOR_VERSION, &minor);
    psx_sdl_gl_get_attribute(PSX_GL_CONTEXT_PROFILE_MASK, &profile);
    // Both numbers in one comparison: 3 * 10 + 3 = 33.
    EXPECT_EQ(major * 10 + minor, 33);
    EXPECT_EQ(profile, PSX_GL_CONTEXT_PROFILE_CORE);
    EXPECT_EQ(p.logical_w, 900);
    EXPECT_EQ(p.logical_h, 640);
    EXPECT_EQ(p.pixel_w, 900);
    EXPECT_FLOAT_EQ(p.ui_scale, 1.0f);
    launcher_platform_present(&p);
    launcher_platform_close(&p);
    EXPECT_EQ(p.window, nullptr);
    EXPECT_EQ(p.gl_context, nullptr);
    EXPECT_EQ(psx_sdl_video_running(), 0);
}

TEST(LauncherWindow, PreservedSdlOutlivesTheWindow)
{
    // the host's preserve request, as it makes it through its row
    deduzo_launcher_set_preserve_sdl(1);
    LauncherPlatform p;
    ASSERT_NE(launcher_platform_open(&p, nullptr, 0, 500), 0);
    // Start values no window can have, so a size query that fills nothing in cannot pass the
    // check.
    int w = -1, h = -1;
    psx_sdl_get_window_size(p.window, &w, &h);
    EXPECT_EQ(h, 500); // no fitting for a request of width 0
    launcher_platform_close(&p);
    EXPECT_EQ(psx_sdl_video_running(), 1);
    // The close left SDL running on purpose, so the test flips the flag back and quits SDL by
    // hand; otherwise the tests that follow would start with its video already up.
    launcher_platform_set_quit_sdl(1);
    psx_sdl_quit();
}

TEST(LauncherWindow, ForcedScaleCountsOnlyAboveOneUpToFour)
{
    launcher_platform_set_quit_sdl(1);
    LauncherPlatform p;
    ASSERT_NE(launcher_platform_open(&p, "scale", 600, 400), 0);
    struct Case {
        const char* value;
        float ui_scale;
    } cases[] = {{"1.0", 1.0f}, {"0.5", 1.0f}, {"5", 1.0f}, {"", 1.0f}, {"1.5", 1.5f}, {"4", 4.0f}};
    // The window stays open throughout; each refresh has to pick up the new switch value. With a
    // drawable 600 pixels wide, "1.5" gives a logical width of 400 and "4" gives 150, while "0.5"
    // and "5" lie outside the accepted range and leave the scale at 1.
    for (const Case& c : cases) {
        psxtest::set_switch("LNG_FORCE_SCALE", c.value);
        launcher_platform_refresh_metrics(&p);
        EXPECT_FLOAT_EQ(p.ui_scale, c.ui_scale) << c.value;
        // X11 reports this window in pixels: the logical size is the
        // drawable divided by the scale
        EXPECT_EQ(p.logical_w, (int32_t)((float)p.pixel_w / c.ui_scale)) << c.value;
        // The coordinate scale is taken from the logical width after its cast to an integer, so it
        // maps exactly between the two stored widths even when the division had a remainder.
        EXPECT_FLOAT_EQ(p.coord_scale, c.ui_scale > 1.0f ? (float)p.pixel_w / (float)p.logical_w : 1.0f) << c.value;
    }
    psxtest::set_switch("LNG_FORCE_SCALE", nullptr);
    launcher_platform_close(&p);
}

TEST(LauncherWindow, ForcedUsableAreaShrinksTheCreatedWindow)
{
    // Has to be set before the open, since the fit is part of it. The 1100 x 880 asked for below
    // exceeds this area in both directions.
    psxtest::set_switch("LNG_FORCE_USABLE_BOUNDS", "1000x700");
    launcher_platform_set_quit_sdl(1);
    LauncherPlatform p;
    ASSERT_NE(launcher_platform_open(&p, "fit", 1100, 880), 0);
    // placed within the forced area after creation at 820 x 636
    EXPECT_LE(p.logical_w, 1000);
    EXPECT_LE(p.logical_h, 700);
    launcher_platform_close(&p);
    psxtest::set_switch("LNG_FORCE_USABLE_BOUNDS", nullptr);
}

} // namespace

// ---- textures on the launcher's context, gamepads, the program ----

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "launcher/launcher_gamepads.h"
#include "launcher/launcher_gl.h"
#include "launcher/launcher_image.h"
#include "platform/psx_sdl_gamepad.h"
#include "support/temp_dir.h"

namespace {

void write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba)
{
    // The row stride is w * 4, so rgba must hold w * h * 4 bytes in tightly packed rows. A failed
    // ASSERT here returns from this helper only; the calling test carries on.
    ASSERT_NE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4), 0);
}

// A PNG that only claims a size: its header, and no pixels.
void write_png_header(const std::string& path, uint32_t w, uint32_t h)
{
    const uint8_t sig[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The length is passed explicitly because the array holds zero bytes and has no terminator.
    std::string s(reinterpret_cast<const char*>(sig), sizeof sig);
    // Width and height go out with the high byte first: 4097 becomes 00 00 10 01.
    for (uint32_t v : {w, h})
        for (int b = 3; b >= 0; --b) s += (char)((v >> (b * 8)) & 0xFF);
    // Five bytes after the two four-byte sizes make up the 13 announced as the chunk's length. The
    // explicit count keeps the zero bytes, where a plain literal would end at the first one.
    s += std::string("\x08\x06\x00\x00\x00", 5);
    s += std::string("\0\0\0\0", 4); // CRC, not checked by the header read
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a loader opens it.
    std::ofstream(path, std::ios::binary) << s;
}

class LauncherGlContext : public ::testing::Test {
protected:
    // Zero-initialised because GoogleTest runs TearDown even after a fatal failure in SetUp, and
    // the close must not read indeterminate fields.
    LauncherPlatform p{};
    psxtest::TempDir dir{"ln_tex"};
    void SetUp() override
    {
        launcher_platform_set_quit_sdl(1);
        ASSERT_NE(launcher_platform_open(&p, "tex", 320, 240), 0);
    }
    void TearDown() override { launcher_platform_close(&p); }
    // Fetches level 0 of the texture as RGBA bytes. Needs the fixture's context to be current and
    // t.w and t.h to match the upload, because they alone size the buffer that GL writes into.
    std::vector<uint8_t> read_back(const LauncherTexture& t)
    {
        std::vector<uint8_t> px((size_t)t.w * t.h * 4);
        const LauncherGl* gl = launcher_gl();
        gl->BindTexture(GL_TEXTURE_2D, t.id);
        // Rows without padding, so that w * h * 4 bytes are exactly enough.
        gl->PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl->GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        gl->BindTexture(GL_TEXTURE_2D, 0);
        return px;
    }
};

TEST_F(LauncherGlContext, TexturesLoadWithTheirColourKey)
{
    // top-left (200, 0, 200) is the key; within 24 per channel turns clear
    std::vector<uint8_t> px = {200, 0, 200, 255, 180, 20, 210, 255, 170, 0, 200, 255, 10, 20, 30, 128};
    const std::string png = dir.str("key.png");
    write_png(png, 2, 2, px);
    LauncherTexture plain = launcher_texture_load(png.c_str());
    ASSERT_NE(plain.id, 0u);
    EXPECT_EQ(plain.w, 2);
    EXPECT_EQ(plain.h, 2);
    // Without a key the pixels come back unchanged, the half-transparent 10, 20, 30, 128 included,
    // so colours are not multiplied by alpha on the way.
    EXPECT_EQ(read_back(plain), px);
    LauncherTexture keyed = launcher_texture_load_colorkey(png.c_str(), 24);
    const std::vector<uint8_t> k = read_back(keyed);
    // Every fourth byte is an alpha. The second pixel differs from the key by 20, 20 and 10 and
    // turns clear; the third differs by 30 in red and stays opaque; the fourth is far off and
    // keeps its 128.
    EXPECT_EQ(k[3], 0);
    EXPECT_EQ(k[7], 0);
    EXPECT_EQ(k[11], 255);
    EXPECT_EQ(k[15], 128);
    launcher_texture_free(&plain);
    EXPECT_EQ(plain.id, 0u);
    // Freeing resets the id but leaves the size, so the id is what tells whether a texture is
    // live.
    EXPECT_EQ(plain.w, 2);
    launcher_texture_free(&plain); // twice: nothing
    launcher_texture_free(&keyed);
}

TEST_F(LauncherGlContext, OversizedAndForeignPicturesAreRefused)
{
    const std::string huge = dir.str("huge.png");
    // One column wider than the 4096 x 4096 picture that has to load further down.
    write_png_header(huge, 4097, 4096);
    LauncherTexture t = launcher_texture_load(huge.c_str());
    EXPECT_EQ(t.id, 0u);
    EXPECT_EQ(t.w, 0);
    EXPECT_EQ(t.h, 0);

    const std::string big = dir.str("big.png");
    write_png(big, 4096, 4096, std::vector<uint8_t>((size_t)4096 * 4096 * 4, 0x40));
    t = launcher_texture_load(big.c_str());
    EXPECT_NE(t.id, 0u);
    EXPECT_EQ(t.w, 4096);
    launcher_texture_free(&t);

    const std::string bmp = dir.str("a.bmp");
    std::vector<uint8_t> one = {1, 2, 3, 255};
    // Written by the stb writer as a proper BMP, so the refusals below are about the format and
    // not a damaged file.
    ASSERT_NE(stbi_write_bmp(bmp.c_str(), 1, 1, 4, one.data()), 0);
    EXPECT_EQ(launcher_texture_load(bmp.c_str()).id, 0u);
    int32_t w = -1;
    EXPECT_EQ(launcher_image_load_rgba(bmp.c_str(), &w, nullptr), nullptr);
    EXPECT_EQ(launcher_texture_load(dir.str("missing.png").c_str()).id, 0u);

    // TGA decodes too, and the icon takes any of them
    const std::string tga = dir.str("a.tga");
    ASSERT_NE(stbi_write_tga(tga.c_str(), 1, 1, 4, one.data()), 0);
    uint8_t* rgba = launcher_image_load_rgba(tga.c_str(), &w, nullptr);
    ASSERT_NE(rgba, nullptr);
    // TGA stores blue first; finding 3 at index 2 shows the channels were put back into RGBA
    // order.
    EXPECT_EQ(rgba[2], 3);
    launcher_image_free(rgba);
    launcher_platform_set_icon(&p, tga.c_str());
}

TEST(LauncherGamepads, VirtualPadIsListedAndLeavesOnUnplug)
{
    char err[128];
    ASSERT_EQ(psx_sdl_gamepad_init(err, sizeof err), 1) << err;
    const int32_t id = psx_sdl_attach_virtual_gamepad();
    ASSERT_GT(id, 0);
    LauncherGamepad pads[8];
    int n = launcher_input_poll(pads, 8, 1);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(pads[0].id, (uint32_t)id);
    EXPECT_STRNE(pads[0].name, "");
    EXPECT_EQ(strlen(pads[0].guid), 32u);
    EXPECT_EQ(pads[0].has_gyro, 0);
    EXPECT_EQ(launcher_input_gamepad_at_rest((uint32_t)id), 1);
    EXPECT_EQ(launcher_input_gamepad_button_mask((uint32_t)id), 0u);
    // Room for no entries gives a count of 0 although the pad is still attached.
    EXPECT_EQ(launcher_input_poll(pads, 0, 0), 0);

    ASSERT_EQ(psx_sdl_detach_virtual_gamepad(id), 1);
    n = launcher_input_poll(pads, 8, 0);
    EXPECT_EQ(n, 0);
    // The array still held the pad from the earlier poll, so the poll must have cleared the stale
    // entry itself.
    EXPECT_EQ(pads[0].id, 0u);
    // its slot was closed: nothing is held open for the id any more
    EXPECT_EQ(psx_sdl_get_gamepad_from_id(id), nullptr);
    // The launcher's input closes before the SDL gamepad subsystem it runs on.
    launcher_input_shutdown();
    psx_sdl_gamepad_quit();
}

TEST(LauncherProgram, KelvaniteReachesTheLauncherEntry)
{
    // a launch record the host cannot settle: the real entry answers with
    // a status file and "closed", and the program ends there
    psxtest::TempDir dir("ln_prog");
    const std::string rec = dir.str("rec.json");
    std::ofstream(rec) << "{}";
    // The shell first changes to the temporary directory, so the relative out.txt lands there. The
    // record's path is passed in the environment of this one command, and the single quotes keep
    // paths with spaces whole.
    const std::string cmd = "cd '" + dir.str() + "' && DEDUZO_NETPLAY_LAUNCH='" + rec + "' '" KELVANITE_PROGRAM
                            "' --launcher > out.txt 2>&1";
    // the host keeps its settings beside the program: leave none behind
    const std::filesystem::path settings = std::filesystem::path(KELVANITE_PROGRAM).parent_path() / "settings.toml";
    // Noted before the run, so that only a settings file created by the run is removed and a
    // developer's own file stays.
    const bool had_settings = std::filesystem::exists(settings);
    const int rc = system(cmd.c_str());
    if (!had_settings) std::filesystem::remove(settings);
    // system() returns a wait status, whose exit code is meaningful only if the program exited
    // normally.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    std::ifstream st(rec + ".status");
    std::string status((std::istreambuf_iterator<char>(st)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, "{\"ok\":false,\"why\":\"this build of the game cannot start a match it did not negotiate "
                      "itself; update the game\"}\n");
    std::ifstream out(dir.str("out.txt"));
    std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("kelvanite: launcher closed; exiting."), std::string::npos);
}

} // namespace
