// The whole program in this process: start-up with our BIOS and the demo
// disc, a number of frames, the normal end. One run per process (one guest
// session per process), so each case is its own CTest test; the cases
// share the run's settings through the environment CTest sets:
//   DEMO_FRAMES          frame limit of the run
//   DEMO_RESULT_OUT/CMP  VRAM hash after the run, written / compared
//   DEMO_WINDOW          run with a hidden window instead of headless
//   DEMO_RENDERER        --renderer for the run (the game.toml says software)
//   DEMO_WINDOW_MODE     the window cases' front end (--headless-opengl)
//   DEMO_SHOT_OUT/CMP    the screenshot's file, copied / compared
//   DEMO_VIDEO           lines added to the game.toml's [video] table
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_state.h"
#include "diagnostics/debug_client.h"
#include "diagnostics/debug_server.h"
#include "core/psx_idle_skip.h"
#include "devices/cdrom/cdrom.h"
#include "devices/pads/pad_port.h"
#include "diagnostics/debug_client.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gl_post.h"
#include "gpu/gl_present.h"
#include "gpu/gl_present_thread.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_renderer.h"
#include "gpu/render_transaction.h"
#include "host/frame/frame_interp_schedule.h"
#include "psx_mod_render.h"
#include "gpu/gl_rt.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/vk_renderer.h"
#include "host/startup/bundled_bios.h"
#include "host/menu/host_menu_neighbours.h"
#include "platform/psx_sdl_events.h"
#include "host/menu/menu_host.h"
#include "host/menu/menu_provider.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/present_shot.h"
#include "host/startup/startup.h"
#include "host/startup/startup_state.h"
#include "host/frame/mod_frame_hooks.h"
#include "interp/interp_exec.h"
#include "psx_memory.h"
#include "state/netplay_state_digest.h"
#include "state/psx_rewind.h"
#include "mods/mod_runtime.h"
#include "mods/mod_services.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#include <stb_image.h>

namespace {

uint32_t demo_word(uint32_t offset) { return psx_read_word((DEMO_STATE_ADDR & 0x1FFFFFFFu) + offset); }
#define DEMO_FIELD(f) demo_word(offsetof(DemoState, f))

uint64_t vram_hash()
{
    const uint16_t* v = gpu_get_vram();
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < 1024 * 512; ++i) h = (h ^ v[i]) * 0x100000001B3ull;
    return h;
}

uint64_t ram_hash()
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint32_t i = 0; i < g_psx_ram_size; ++i) h = (h ^ g_psx_ram[i]) * 0x100000001B3ull;
    return h;
}

int frames_setting()
{
    const char* v = std::getenv("DEMO_FRAMES");
    return v ? std::atoi(v) : 0;
}

// Runs the program on the demo in a scratch folder (current folder and
// memory cards); the exit code. The test's own folder is current again
// afterwards: the freeze watchdog goes on rewriting its heartbeat in the
// current folder after the run, and would race the scratch folder's removal.
int run_demo(const psxtest::TempDir& dir, bool window, const std::string& game_toml = DEMO_GAME_TOML)
{
    char* here = getcwd(nullptr, 0);
    EXPECT_NE(here, nullptr);
    EXPECT_EQ(chdir(dir.str().c_str()), 0);
    present_shot_set_folder(dir.str().c_str());
    // DEMO_WINDOW_MODE runs the window cases another way (the hidden
    // OpenGL context)
    const char* mode = std::getenv("DEMO_WINDOW_MODE");
    // DEMO_VIDEO adds settings to the title's [video] table (commas between lines)
    std::string toml = game_toml;
    if (const char* video = std::getenv("DEMO_VIDEO"); video && video[0]) {
        std::string text = psxtest::read_text_file(game_toml), lines = video;
        std::replace(lines.begin(), lines.end(), ',', '\n');
        const size_t at = text.find("[video]\n");
        if (at == std::string::npos) text += "\n[video]\n" + lines + "\n";
        else text.insert(at + 8, lines + "\n");
        toml = (dir / "game_video.toml").string();
        std::ofstream(toml, std::ios::binary) << text;
    }
    std::vector<std::string> args = {DEMO_PROGRAM, window ? (mode && mode[0] ? mode : "--hidden-window") : "--headless",
                                     "--game",  toml, "--memcard-dir", dir.str()};
    // the same run on another renderer (the demo's game.toml says software)
    if (const char* r = std::getenv("DEMO_RENDERER"); r && r[0]) {
        args.push_back("--renderer");
        args.push_back(r);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // as the program's main does
    psx_register_bundled_bios();
    const int code = host_main(int(args.size()), argv.data());
    if (here) {
        EXPECT_EQ(chdir(here), 0);
        free(here);
    }
    return code;
}

// What the exit trace must hold for the CPU state the run ended with.
std::string expected_exit_trace(const CPUState& cpu)
{
    char line[256];
    std::string t;
    std::snprintf(line, sizeof line,
                  "{\n  \"final_pc\": \"0x%08X\",\n  \"final_ra\": \"0x%08X\",\n  \"final_sp\": \"0x%08X\",\n"
                  "  \"fntrace_seq\": %llu,\n  \"tail\": [\n",
                  cpu.pc, cpu.gpr[31], cpu.gpr[29], (unsigned long long)g_fntrace_seq);
    t += line;
    const uint64_t n = g_fntrace_seq < 128 ? g_fntrace_seq : 128;
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t seq = g_fntrace_seq - n + k;
        const FntraceEntry& e = g_fntrace_ring[seq % FNTRACE_RING_SIZE];
        std::snprintf(line, sizeof line,
                      "    {\"seq\":%llu,\"frame\":%u,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
                      "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\"}%s\n",
                      (unsigned long long)seq, e.frame, e.target, e.ra, e.sp, e.a0, e.a1, k + 1 < n ? "," : "");
        t += line;
    }
    t += "  ],\n  \"stack\": [\n";
    const uint32_t base = (cpu.gpr[29] & ~3u) - 64u;
    for (uint32_t i = 0; i < 40; ++i) {
        std::snprintf(line, sizeof line, "    {\"addr\":\"0x%08X\",\"val\":\"0x%08X\"}%s\n", base + 4 * i,
                      psx_read_word(base + 4 * i), i + 1 < 40 ? "," : "");
        t += line;
    }
    return t + "  ]\n}\n";
}

TEST(DemoHeadless, RunsItsFramesAndEndsWithTheExitTrace)
{
    const int frames = frames_setting();
    ASSERT_GT(frames, 60);
    psxtest::TempDir dir("demo");
    ASSERT_EQ(run_demo(dir, false), 0);

    // the demo ran from the disc: its record, its frames and its cube
    EXPECT_EQ(DEMO_FIELD(magic), DEMO_MAGIC);
    const uint32_t demo_frames = DEMO_FIELD(frames);
    EXPECT_GT(demo_frames, uint32_t(frames / 2)) << "the BIOS and the disc took most of the run";
    EXPECT_LT(demo_frames, uint32_t(frames));
    // the root counter's count of frames follows the VBlanks it waited for
    EXPECT_LE(DEMO_FIELD(rc_frames), demo_frames + 1);
    EXPECT_GE(DEMO_FIELD(rc_frames) + 1, demo_frames);
    EXPECT_GE(DEMO_FIELD(faces_drawn), 2u);
    EXPECT_LE(DEMO_FIELD(faces_drawn), 6u);
    EXPECT_EQ(DEMO_FIELD(key_ons), 1u); // the tone at start only
    EXPECT_EQ(DEMO_FIELD(pad), 0xFFFFu); // a keyboard with no key down

    // where the demo ran: translated, or from RAM through the interpreter
    if (std::getenv("PSX_FORCE_INTERP"))
        EXPECT_GT(g_interp_insns_run, 100000u);
    else
        EXPECT_EQ(g_interp_insns_run, 0u) << "translated code fell back to the interpreter";
    // with idle skip, the kernel's event wait is jumped every frame
    if (const char* idle = std::getenv("PSX_IDLE_SKIP"); idle && idle[0] == '1')
        EXPECT_GE(g_idle_skip_count, uint64_t(demo_frames));

    const std::string trace = psxtest::read_text_file(dir / "psx_cps_exit_trace.json");
    EXPECT_EQ(trace, expected_exit_trace(startup_cpu()));

    char hash[32], ram[32];
    std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)vram_hash());
    std::snprintf(ram, sizeof ram, "%016llx", (unsigned long long)ram_hash());
    if (const char* out = std::getenv("DEMO_RESULT_OUT")) {
        std::ofstream f(out, std::ios::trunc);
        f << hash << "\n" << demo_frames << "\n" << ram << "\n";
    }
    if (const char* cmp = std::getenv("DEMO_RESULT_CMP")) {
        std::ifstream f(cmp);
        std::string want_hash, want_frames, want_ram;
        ASSERT_TRUE(std::getline(f, want_hash) && std::getline(f, want_frames) && std::getline(f, want_ram))
            << "no result at " << cmp;
        EXPECT_EQ(std::to_string(demo_frames), want_frames);
        EXPECT_EQ(hash, want_hash) << "VRAM after the run differs from the translated run's";
        EXPECT_EQ(ram, want_ram) << "RAM after the run differs from the translated run's";
    }
}

// ---- pad 1: the D-pad moves the sprite, Cross starts a tone ----

int s_hook_frame;
constexpr int kHeldFrames = 20;
void hold_up_and_cross()
{
    // after the frame's own pad sampling, so this word is what the port answers
    ++s_hook_frame;
    const bool held = s_hook_frame >= 150 && s_hook_frame < 150 + kHeldFrames;
    const uint16_t word = held ? uint16_t(0xFFFFu & ~(DEMO_PAD_UP | DEMO_PAD_CROSS)) : 0xFFFFu;
    sio_set_pad_state_slot(0, word);
}

TEST(DemoHeadless, ThePadMovesTheSpriteAndCrossPlaysTheTone)
{
    psxtest::TempDir dir("demo");
    mod_register_frame_hook(hold_up_and_cross);
    ASSERT_EQ(run_demo(dir, false), 0);
    ASSERT_GT(frames_setting(), 150 + kHeldFrames + 10);
    EXPECT_EQ(DEMO_FIELD(pad), 0xFFFFu) << "released again";
    // two pixels a frame up from 168 while held (the demo reads the pad once
    // a frame, so a frame or two of slack at either end)
    const uint32_t y = DEMO_FIELD(sprite_y);
    EXPECT_GE(y, 168u - 2u * (kHeldFrames + 2));
    EXPECT_LE(y, 168u - 2u * (kHeldFrames - 2));
    EXPECT_EQ(DEMO_FIELD(sprite_x), 144u);
    EXPECT_EQ(DEMO_FIELD(key_ons), 2u); // start, then the press (held: one edge)
}

// ---- a mod plan's built-in plug-in counts the demo's frames at VBlank ----

uint64_t mod_counter(const char* name)
{
    const char* names[PSX_MOD_COUNTERS_MAX];
    uint64_t values[PSX_MOD_COUNTERS_MAX];
    const int n = psx_mod_counters_snapshot(names, values, nullptr, PSX_MOD_COUNTERS_MAX, nullptr);
    for (int i = 0; i < n && i < PSX_MOD_COUNTERS_MAX; ++i)
        if (std::strcmp(names[i], name) == 0) return values[i];
    return 0;
}

TEST(DemoHeadless, AModPlansProbeCountsTheDemosFramesAtVBlank)
{
    const int frames = frames_setting();
    ASSERT_GT(frames, 60);
    psxtest::TempDir dir("demo");
    // an installed package whose one feature (on by default) activates the
    // hook probe; the runtime is started on it as the launcher would
    const std::filesystem::path root = dir / "mods";
    std::filesystem::create_directories(root / "installed" / "probe" / "1.0.0");
    std::ofstream(root / "installed" / "probe" / "1.0.0" / "manifest.toml", std::ios::binary)
        << "format_version = 11\nid = \"probe\"\nversion = \"1.0.0\"\nname = \"probe\"\n"
           "[[target]]\ngame_id = \"*\"\n[[feature]]\nid = \"main\"\nname = \"main\"\ndefault_enabled = true\n"
           "[[plugin]]\nfeature = \"main\"\nid = \"kelvanite.hook_probe\"\n";
    std::string error;
    ASSERT_TRUE(KelvaniteV4::mod_runtime_initialize(root, "KLVN-00001", 0x80010000u, DEMO_EXE, &error)) << error;
    ASSERT_EQ(run_demo(dir, false), 0);

    ASSERT_EQ(DEMO_FIELD(magic), DEMO_MAGIC);
    const uint32_t demo_frames = DEMO_FIELD(frames);
    EXPECT_GT(demo_frames, uint32_t(frames / 2));
    ASSERT_TRUE(KelvaniteV4::mod_runtime_status().committed) << "the plan was not committed";
    // the probe adds what the demo's count advanced at each VBlank: at most
    // the last frame's advance is still to be seen
    const uint64_t counted = mod_counter("hook_probe.demo_frames");
    EXPECT_LE(counted, demo_frames);
    EXPECT_GE(counted + 1, demo_frames);
    EXPECT_GE(mod_counter("hook_probe.vblanks"), uint64_t(demo_frames));
    EXPECT_LE(mod_counter("hook_probe.vblanks"), uint64_t(frames) + 1);
    EXPECT_EQ(mod_counter("hook_probe.calls"), 0u) << "the demo's code is not the probe program's";
}

// ---- the inspection server's host_button reaches pad 1 through the queue ----

uint16_t s_server_port;
std::thread s_button_client;
std::atomic<int> s_pressed_frames{0};
std::atomic<bool> s_released{false};
std::string s_button_down_reply, s_button_up_reply;
uint32_t s_y_at_press;

void button_hook()
{
    ++s_hook_frame;
    if (s_hook_frame == 1) debug_server_init(s_server_port);
    if (s_hook_frame == 150) {
        s_y_at_press = DEMO_FIELD(sprite_y);
        s_button_client = std::thread([] {
            s_button_down_reply = psxtest::debug_ask(s_server_port, "{\"cmd\":\"host_button\",\"id\":1,\"name\":\"dpup\",\"down\":1}\n");
            for (int i = 0; i < 6000 && s_pressed_frames < 10; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            s_button_up_reply = psxtest::debug_ask(s_server_port, "{\"cmd\":\"host_button\",\"id\":2,\"name\":\"dpup\",\"down\":0}\n");
            s_released = true;
        });
    }
    // what the demo read from the pad this frame
    if (s_hook_frame > 150 && !(DEMO_FIELD(pad) & DEMO_PAD_UP)) ++s_pressed_frames;
}

TEST(DemoWindow, TheServersHostButtonReachesThePad)
{
    psxtest::TempDir dir("demo");
    ASSERT_GE(frames_setting(), 400);
    s_server_port = psxtest::free_loopback_port();
    mod_register_frame_hook(button_hook);
    ASSERT_EQ(run_demo(dir, true), 0);
    if (s_button_client.joinable()) s_button_client.join();
    debug_server_shutdown();
    EXPECT_EQ(s_button_down_reply, "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(s_button_up_reply, "{\"id\":2,\"ok\":true}\n");
    ASSERT_TRUE(s_released) << "the run ended before the release";
    EXPECT_GE(s_pressed_frames.load(), 10) << "the demo never saw Up held";
    EXPECT_EQ(DEMO_FIELD(pad), 0xFFFFu) << "released again";
    EXPECT_LT(DEMO_FIELD(sprite_y), s_y_at_press) << "the sprite went up";
}

// ---- a hidden window: what it presents, and what it plays ----

// The game window on the renderer DEMO_RENDERER names, and VRAM at the end
// against the software window run's (DEMO_RESULT_OUT/CMP). A Vulkan run has
// the validation layer logging into the run's folder: the log stays empty,
// and every frame after the boot went through the Vulkan presenter
// (DEMO_VK_EXPECT=fallback: no device, so the software renderer ran).
TEST(DemoWindow, EndsWithTheSoftwareRunsVram)
{
    const int frames = frames_setting();
    ASSERT_GT(frames, 60);
    psxtest::TempDir dir("demo");
    const char* renderer = std::getenv("DEMO_RENDERER");
    const bool vulkan = renderer && std::strcmp(renderer, "vulkan") == 0;
    const char* expect = std::getenv("DEMO_VK_EXPECT");
    const bool fallback = expect && std::strcmp(expect, "fallback") == 0;
    const std::string log = dir.str("validation.log");
    if (vulkan) {
        std::ofstream(dir.str("vk_layer_settings.txt")) << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                                                         << "khronos_validation.report_flags = error,warn,perf\n"
                                                         << "khronos_validation.log_filename = " << log << "\n";
        setenv("VK_LAYER_SETTINGS_PATH", dir.str().c_str(), 1);
    }
    ::testing::internal::CaptureStdout();
    const int code = run_demo(dir, true);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0) << out;
    if (vulkan && !fallback) {
        EXPECT_NE(out.find("kelvanite: renderer = vulkan (vulkan)"), std::string::npos) << out;
        EXPECT_EQ(out.find("using the software renderer"), std::string::npos) << out;
        std::ifstream f(log);
        std::stringstream messages;
        messages << f.rdbuf();
        EXPECT_EQ(messages.str(), "");
        // the ring holds the last 256 presented frames, numbered in order
        static char json[131072];
        ASSERT_GT(vk_perf_json(json, sizeof json, 1000), 2);
        const std::string j = json;
        const size_t records = (size_t)std::count(j.begin(), j.end(), '{');
        EXPECT_EQ(records, 256u);
        const size_t f0 = j.find("{\"f\":"), fl = j.rfind("{\"f\":");
        ASSERT_NE(f0, std::string::npos);
        const int first = std::atoi(j.c_str() + f0 + 5), last = std::atoi(j.c_str() + fl + 5);
        EXPECT_EQ(last - first, 255) << j.substr(0, 200);
        // the boot's frames before the display is on are not presented
        EXPECT_GE(last + 1, frames * 9 / 10);
    }
    if (fallback) {
        EXPECT_NE(out.find("kelvanite: the Vulkan renderer is not available; using the software renderer"),
                  std::string::npos) << out;
        EXPECT_EQ(out.find("kelvanite: renderer = vulkan"), std::string::npos) << out;
    }
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)vram_hash());
    if (const char* o = std::getenv("DEMO_RESULT_OUT")) std::ofstream(o, std::ios::trunc) << hash << "\n";
    if (const char* cmp = std::getenv("DEMO_RESULT_CMP")) {
        std::ifstream f(cmp);
        std::string want;
        ASSERT_TRUE(std::getline(f, want)) << "no result at " << cmp;
        EXPECT_EQ(hash, want) << "VRAM after the run differs from the software window run's";
    }
}

// The displayed part of VRAM, 320 x 240 RGB, at the frames around the
// screenshot request: the present that takes it may be deferred past the
// VBlank (on a loaded machine by more than two frames), so it shows one of
// these pictures.
std::vector<std::vector<uint8_t>> s_pictures;
int s_shot_frame;

// What the GPU's display read-out gives for the displayed area.
std::vector<uint8_t> displayed_picture()
{
    // the CPU copy made whole first, as the host does before reading it
    // (the OpenGL render thread's drawing comes back into it)
    host_gl_present_neighbours()->gl_sync_cpu();
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    // a back end that keeps VRAM on the GPU reads it back into the CPU copy
    // before a CPU read
    gr_vram_read(info.x, info.y);
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint32_t p = gpu_display_pixel_argb(&info, x, y);
            uint8_t* o = &rgb[(y * 320 + x) * 3];
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
        }
    return rgb;
}

void shoot_at_frame()
{
    ++s_hook_frame;
    if (s_hook_frame == s_shot_frame) present_shot_request("demo.png");
    if (s_hook_frame >= s_shot_frame - 1 && s_hook_frame <= s_shot_frame + 4) s_pictures.push_back(displayed_picture());
}

// Pixels of the 1280 x 960 screenshot (4 x 4 per console pixel) that
// differ from a picture.
int differing_pixels(const uint8_t* png, int w, int h, const std::vector<uint8_t>& picture)
{
    const int scale = std::min(w / 320, h / 240);
    const int ox = (w - 320 * scale) / 2, oy = (h - 240 * scale) / 2;
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // every pixel of the console pixel's block
            const uint8_t* want = &picture[(y * 320 + x) * 3];
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    if (std::memcmp(&png[((oy + y * scale + dy) * w + ox + x * scale + dx) * 3], want, 3) != 0) {
                        ++wrong;
                        dy = dx = scale;
                    }
        }
    return wrong;
}

std::string first_pixels(const psxtest::TempDir& dir, const std::vector<uint8_t>& picture, int x, int y)
{
    int w = 0, h = 0, n = 0;
    uint8_t* png = stbi_load((dir / "demo.png").string().c_str(), &w, &h, &n, 3);
    if (!png) return "?";
    char text[128];
    const uint8_t* g = &png[((y * 4) * w + x * 4) * 3];
    const uint8_t* e = &picture[(y * 320 + x) * 3];
    std::snprintf(text, sizeof text, "got %d,%d,%d want %d,%d,%d (%dx%d)", g[0], g[1], g[2], e[0], e[1], e[2], w, h);
    stbi_image_free(png);
    return text;
}

// The software run's screenshot (DEMO_SHOT_OUT's file) when it is w x h;
// empty otherwise.
std::vector<uint8_t> software_shot(const char* path, int w, int h)
{
    std::ifstream f(path, std::ios::binary);
    int ww = 0, wh = 0;
    f >> ww >> wh;
    f.get();
    std::vector<uint8_t> want((size_t)std::max(ww, 0) * std::max(wh, 0) * 3);
    f.read(reinterpret_cast<char*>(want.data()), (std::streamsize)want.size());
    if (!f || ww != w || wh != h) want.clear();
    return want;
}

TEST(DemoWindow, TheScreenshotEqualsTheDisplayedPicture)
{
    psxtest::TempDir dir("demo");
    s_shot_frame = frames_setting() - 5;
    mod_register_frame_hook(shoot_at_frame);
    ASSERT_EQ(run_demo(dir, true), 0);
    ASSERT_EQ(s_pictures.size(), 6u) << "the frame hook did not run through the request";
    int w = 0, h = 0, n = 0;
    uint8_t* png = stbi_load((dir / "demo.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr) << "no screenshot was written";
    ASSERT_GE(std::min(w / 320, h / 240), 1);
    // another renderer's run against the software run's picture, pixel for pixel
    const std::vector<uint8_t> shot(png, png + (size_t)w * h * 3);
    if (const char* out = std::getenv("DEMO_SHOT_OUT")) {
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f << w << " " << h << "\n";
        f.write(reinterpret_cast<const char*>(shot.data()), (std::streamsize)shot.size());
    }
    if (const char* cmp = std::getenv("DEMO_SHOT_CMP")) {
        const std::vector<uint8_t> want = software_shot(cmp, w, h);
        ASSERT_FALSE(want.empty()) << "no software screenshot of " << w << "x" << h << " at " << cmp;
        size_t differ = 0;
        for (size_t i = 0; i < want.size(); i += 3) differ += std::memcmp(&want[i], &shot[i], 3) != 0;
        EXPECT_EQ(differ, 0u) << "pixels differing from the software run's screenshot";
    }
    int best = 320 * 240;
    for (const std::vector<uint8_t>& picture : s_pictures) best = std::min(best, differing_pixels(png, w, h, picture));
    stbi_image_free(png);
    EXPECT_EQ(best, 0) << "pixels of the screenshot differ from every picture the console displayed around it; at (8, 100): "
                       << first_pixels(dir, s_pictures.back(), 8, 100) << " at (300, 4): " << first_pixels(dir, s_pictures.back(), 300, 4);
    // and it is the demo's picture, not an empty screen
    const std::vector<uint8_t>& last = s_pictures.back();
    EXPECT_NE(std::count(last.begin(), last.end(), last[0]), std::ptrdiff_t(last.size()));
    if (const char* v = std::getenv("DEMO_VIDEO"); v && std::strstr(v, "render_thread = true")) {
        // the run drew and presented through the render thread's ring
        RenderThreadStats st{};
        rt_get_stats(&st);
        EXPECT_GT(st.records, 1000u);
        EXPECT_GE(st.frames_produced, uint64_t(frames_setting() / 2));
        char json[4096];
        gl_renderer_render_thread_json(json, sizeof json);
        EXPECT_EQ(std::string(json).find("\"presents\":0,\"presents_stale\""), std::string::npos) << json;
        PresentThreadStats pt{};
        pt_get_stats(&pt);
        if (std::strstr(v, "present_thread = true")) EXPECT_GE(pt.presents, uint64_t(frames_setting() / 2));
        else EXPECT_EQ(pt.presents, 0u);
    }
    if (const char* r = std::getenv("DEMO_RENDERER"); r && std::strcmp(r, "opengl") == 0) {
        // every frame went through the OpenGL presenter's log: the boot's
        // blank ones, then the demo's VRAM pictures over the whole window
        EXPECT_GE(gl_renderer_present_seq(), uint64_t(frames_setting() / 2));
        const GlPresentRecord* rec = gl_renderer_present_record(gl_renderer_present_seq() - 1);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->kind, 0);
        EXPECT_EQ(rec->src_w, 320);
        EXPECT_EQ(rec->src_h, 240);
        EXPECT_EQ(rec->dst_w, w);
        EXPECT_EQ(rec->dst_h, h);
    }
}

// The inspection server started from inside the running game, as a host
// would: at one frame a client asks for "screenshot_file" and the frame
// polls the server until the reply is out, then reads the display itself.
std::string s_cmd_reply;
std::vector<uint8_t> s_cmd_picture;

void shoot_through_the_server()
{
    if (++s_hook_frame != s_shot_frame) return;
    psx_net_start();
    const uint16_t port = psxtest::free_loopback_port();
    debug_server_init(port);
    std::atomic<bool> done{false};
    std::thread client([&] {
        s_cmd_reply = psxtest::debug_ask(port, "{\"cmd\":\"screenshot_file\",\"path\":\"cmd.png\"}\n");
        done = true;
    });
    for (int i = 0; i < 20000 && !done; ++i) {
        debug_server_poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client.join();
    s_cmd_picture = displayed_picture();
    debug_server_shutdown();
}

TEST(DemoWindow, ACommandScreenshotEqualsTheDisplayReadOut)
{
    psxtest::TempDir dir("demo");
    s_shot_frame = frames_setting() - 5;
    mod_register_frame_hook(shoot_through_the_server);
    ASSERT_EQ(run_demo(dir, true), 0);
    ASSERT_FALSE(s_cmd_picture.empty()) << "the frame hook did not run";
    EXPECT_NE(s_cmd_reply.find("\"ok\":true,\"path\":\"cmd.png\",\"width\":320,\"height\":240"), std::string::npos)
        << s_cmd_reply;
    int w = 0, h = 0, n = 0;
    uint8_t* png = stbi_load((dir / "cmd.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr) << "no screenshot in the screenshots folder";
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    EXPECT_TRUE(std::equal(s_cmd_picture.begin(), s_cmd_picture.end(), png))
        << "the file differs from the display read-out of the frame it was taken in";
    stbi_image_free(png);
    // the demo's picture, not an empty screen
    EXPECT_NE(std::count(s_cmd_picture.begin(), s_cmd_picture.end(), s_cmd_picture[0]),
              std::ptrdiff_t(s_cmd_picture.size()));
}

// The same screenshot with the title's post effects on (bloom, FXAA and a
// preset of its own): it differs from the software run's picture only at
// edges and around bright areas, and the preset reached the renderer.
TEST(DemoWindow, PostEffectsChangeOnlyEdgesAndBrightAreas)
{
    const char* cmp = std::getenv("DEMO_SHOT_CMP");
    ASSERT_TRUE(cmp && std::getenv("DEMO_RENDERER")) << "needs the software shot and the OpenGL renderer";
    psxtest::TempDir dir("demo");
    std::ofstream(dir / "same.glsl") << "void main() { o = texture(u_tex, v_uv); }\n";
    std::ofstream(dir / "same.pfx") << "pfx 1\npass same\n  shader same.glsl\n  input u_tex source\n";
    std::string toml = psxtest::read_text_file(DEMO_GAME_TOML);
    const size_t video = toml.find("[video]\n");
    ASSERT_NE(video, std::string::npos);
    toml.insert(video + 8, "bloom = 1.0\nantialiasing_mode = \"fxaa\"\npost_shader = \"" + (dir / "same.pfx").string() +
                               "\"\n");
    std::ofstream(dir / "game.toml") << toml;
    s_shot_frame = frames_setting() - 5;
    mod_register_frame_hook(shoot_at_frame);
    ASSERT_EQ(run_demo(dir, true, (dir / "game.toml").string()), 0);
    EXPECT_EQ(gl_renderer_post_shader_loaded(), 1);
    EXPECT_EQ(std::string(g_glpost.user_path), (dir / "same.pfx").string());
    EXPECT_GT(g_glpost.paa_passes, 0u);
    EXPECT_GT(g_glpost.bloom_passes, 0u);
    EXPECT_EQ(g_glpost.bcls_on, 1) << "the draws mark bloom sources";
    int w = 0, h = 0, n = 0;
    uint8_t* png = stbi_load((dir / "demo.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr) << "no screenshot was written";
    const std::vector<uint8_t> shot(png, png + (size_t)w * h * 3);
    stbi_image_free(png);
    const std::vector<uint8_t> want = software_shot(cmp, w, h);
    ASSERT_FALSE(want.empty()) << "no software screenshot of " << w << "x" << h << " at " << cmp;
    auto luma = [&](int x, int y) {
        const uint8_t* p = &want[((size_t)y * w + x) * 3];
        return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
    };
    // an edge within a pixel; a bright pixel within the bloom's reach
    auto near = [&](int x, int y, int r, auto pred) {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < w && yy < h && pred(xx, yy)) return true;
            }
        return false;
    };
    int changed = 0, at_edges = 0, outside = 0;
    std::string first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = ((size_t)y * w + x) * 3;
            if (std::memcmp(&want[i], &shot[i], 3) == 0) continue;
            ++changed;
            const int l = luma(x, y);
            const bool edge = near(x, y, 1, [&](int xx, int yy) { return luma(xx, yy) != l; });
            at_edges += edge;
            if (!edge && !near(x, y, 40, [&](int xx, int yy) { return luma(xx, yy) >= 140; }) && outside++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_GT(at_edges, 0) << "FXAA changed no edge";
    EXPECT_EQ(outside, 0) << changed << " changed; the first away from edges and bright areas at " << first;
}

TEST(DemoWindow, AWindowedRunWritesNoFreezeDump)
{
    // the demo waits for VBlank in the kernel between its frames: paced to
    // the wall clock, for many times the watchdog's two-second window
    psxtest::TempDir dir("demo");
    ASSERT_GE(frames_setting(), 600);
    ASSERT_EQ(run_demo(dir, true), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "psx_freeze_heartbeat.json")) << "the watchdog did not run";
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string().rfind("psx_freeze_dump_", 0), 0u) << e.path();
}

TEST(DemoWindow, TheToneReachesTheAudioDevice)
{
    // SDL's disk audio driver writes what the device plays to a file
    psxtest::TempDir dir("demo");
    const std::string file = dir.str("audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ASSERT_EQ(run_demo(dir, true), 0);
    const std::string pcm = psxtest::read_text_file(file);
    ASSERT_GT(pcm.size(), 44100u);
    size_t loud = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        const int16_t s = int16_t(uint8_t(pcm[i]) | uint8_t(pcm[i + 1]) << 8);
        if (s > 2000 || s < -2000) ++loud;
    }
    EXPECT_GT(loud, 1000u) << "the demo's tone did not reach the device";
}

// ---- a title with two discs: Ctrl+C changes to the next one ----

struct DiscStep {
    int press_frame;
    int selected = -1, has_disc = -1;
    uint32_t sectors = 0;
    std::string settings; // settings.toml after the change
};
DiscStep s_disc_steps[2] = {{150}, {350}};
uint32_t s_sectors_before;
uint32_t s_demo_frames_first, s_demo_frames_last;
std::filesystem::path s_settings_file;
constexpr int kLidFrames = 150; // the lid stays open two seconds of guest time

// A key press for the next frame's event drain.
void push_key_event(int32_t key, int32_t scancode, uint16_t mod)
{
    PsxEvent e{};
    e.key.type = PSX_EVENT_KEY_DOWN;
    e.key.key = key;
    e.key.scancode = scancode;
    e.key.mod = mod;
    e.key.down = 1;
    ASSERT_EQ(psx_sdl_push_event(&e), 1);
}

void press_ctrl_c() { push_key_event(PSX_KEY_C, 6, PSX_KMOD_LCTRL); }

void disc_hook()
{
    ++s_hook_frame;
    // the settings beside this test program are not ours to write: the
    // change is remembered in the scratch folder's
    if (s_hook_frame == 1)
        menu_host_register_disc_hook(cdrom_disc_selected(), DEMO_DISC1, s_settings_file.string().c_str());
    if (s_hook_frame == 100) {
        s_sectors_before = cdrom_mounted_sector_count();
        s_demo_frames_first = DEMO_FIELD(frames);
    }
    for (DiscStep& d : s_disc_steps) {
        // taken by the next frame's event drain
        if (s_hook_frame == d.press_frame) press_ctrl_c();
        if (s_hook_frame == d.press_frame + kLidFrames) {
            d.selected = cdrom_disc_selected();
            d.has_disc = cdrom_has_disc();
            d.sectors = cdrom_mounted_sector_count();
            d.settings = psxtest::read_text_file(s_settings_file);
        }
    }
    s_demo_frames_last = DEMO_FIELD(frames);
}

TEST(DemoWindow, CtrlCGoesToTheNextDiscAndBack)
{
    // a title listing two discs of the demo
    psxtest::TempDir dir("demo");
    std::ofstream(dir / "game.toml") << "[game]\nname = \"Kelvanite Demo\"\nid = \"KLVN-00001\"\nexe = \"" DEMO_EXE
                                        "\"\ndiscs = [\"" DEMO_DISC1 "\", \"" DEMO_DISC2 "\"]\n[deduzoiler]\nseeds = \"seeds.txt\"\n";
    s_settings_file = dir / "settings.toml";
    ASSERT_GE(frames_setting(), s_disc_steps[1].press_frame + kLidFrames + 10);
    mod_register_frame_hook(disc_hook);
    ASSERT_EQ(run_demo(dir, true, dir.str("game.toml")), 0);

    ASSERT_GT(s_sectors_before, 0u);
    const DiscStep& to2 = s_disc_steps[0];
    EXPECT_EQ(to2.selected, 2);
    EXPECT_EQ(to2.has_disc, 1) << "the lid closed over the second disc";
    EXPECT_NE(to2.sectors, s_sectors_before) << "the second disc's image is mounted";
    EXPECT_NE(to2.settings.find("selected = 2"), std::string::npos) << to2.settings;
    const DiscStep& to1 = s_disc_steps[1];
    EXPECT_EQ(to1.selected, 1) << "after the last disc, the first";
    EXPECT_EQ(to1.has_disc, 1);
    EXPECT_EQ(to1.sectors, s_sectors_before);
    EXPECT_NE(to1.settings.find("selected = 1"), std::string::npos) << to1.settings;
    // the demo ran on through both changes
    EXPECT_GT(s_demo_frames_last, s_demo_frames_first + 400);
}

// ---- rewind: stepping back through the demo ----

// What the frame hook saw of the machine, by rewind tick: the same tick
// after a rewind must show the same machine.
struct FrameDigest {
    uint32_t cpu, clk, tim, ram, av, spu, cd, sio, dma;
    bool operator==(const FrameDigest&) const = default;
};
std::map<uint32_t, FrameDigest> s_timeline;
struct RewindStep {
    int at_frame;
    int back;
    uint32_t picked = 0, newest_before = 0, count_after = 0;
};
RewindStep s_steps[2] = {{260, 30}, {330, 45}};
int s_compared, s_mismatched;
std::string s_first_mismatch;

FrameDigest frame_digest()
{
    CPUState copy = startup_cpu();
    copy.pc = 0;
    NetplayCoreParts core{};
    netplay_core_digest_parts(&copy, &core);
    return FrameDigest{core.cpu,           core.clk,         core.tim,           core.ram,           netplay_av_digest(),
                       netplay_spu_digest(), netplay_cdrom_digest(), netplay_sio_digest(), netplay_dma_digest()};
}

void rewind_hook()
{
    ++s_hook_frame;
    PsxRewindInfo info{};
    psx_rewind_get_info(&info);
    const FrameDigest d = frame_digest();
    const auto seen = s_timeline.find(info.frame_counter);
    if (seen == s_timeline.end()) {
        s_timeline[info.frame_counter] = d;
    } else {
        ++s_compared;
        if (!(seen->second == d) && s_mismatched++ == 0)
            s_first_mismatch = "tick " + std::to_string(info.frame_counter) + " at frame " + std::to_string(s_hook_frame);
    }
    for (RewindStep& step : s_steps) {
        if (s_hook_frame == step.at_frame) {
            step.newest_before = info.newest_tick;
            ASSERT_EQ(psx_rewind_toggle(), 1);
            psx_rewind_move(-step.back);
            psx_rewind_get_info(&info);
            step.picked = psx_rewind_tick_at(info.selection);
            ASSERT_EQ(psx_rewind_accept(), 1);
        } else if (s_hook_frame == step.at_frame + 1) {
            step.count_after = info.count;
        }
    }
}

TEST(DemoWindow, RewindStepsBackToTheExactStates)
{
    psxtest::TempDir dir("demo");
    ASSERT_GT(frames_setting(), s_steps[1].at_frame + 20);
    mod_register_frame_hook(rewind_hook);
    ASSERT_EQ(run_demo(dir, true), 0);
    for (const RewindStep& step : s_steps) {
        ASSERT_GT(step.picked, 0u) << "no rewind at frame " << step.at_frame;
        EXPECT_LE(step.picked + uint32_t(step.back), step.newest_before);
        EXPECT_EQ(step.count_after, 50u - uint32_t(step.back)) << "the newer snapshots dropped";
    }
    // every frame after each rewind is one the first run went through
    EXPECT_GE(s_compared, s_steps[0].back + s_steps[1].back);
    EXPECT_EQ(s_mismatched, 0) << "first at " << s_first_mismatch;
    PsxRewindInfo info{};
    psx_rewind_get_info(&info);
    EXPECT_EQ(info.count, 0u) << "shut down at the end";
}

// The oldest snapshot the ring offers was taken while the BIOS was still
// booting; the newest one moments ago. Each must load and run on.
struct EdgeRewind {
    int at_frame;
    int move;                       // far past either end of the strip
    uint32_t picked = 0, oldest = 0, newest = 0;
    uint32_t demo_frames_at = 0;    // the demo's own count when loaded
    uint32_t demo_frames_after = 0; // and 300 frames on
    bool demo_loaded_at = false;    // the demo was in RAM when loaded
    bool accepted = false;
    // the drive's post-restore boost: VBlanks left 1, 90 and 181 frames on
    int32_t boost[3] = {-1, -1, -1};
};
EdgeRewind s_edges[2] = {{40, -100000}, {420, 100000}};
constexpr int kRunOn = 300;

void edge_rewind_hook()
{
    ++s_hook_frame;
    for (EdgeRewind& e : s_edges) {
        if (s_hook_frame == e.at_frame) {
            PsxRewindInfo info{};
            psx_rewind_get_info(&info);
            ASSERT_GT(info.count, 1u);
            e.oldest = psx_rewind_tick_at(0);
            e.newest = psx_rewind_tick_at(info.count - 1);
            ASSERT_EQ(psx_rewind_toggle(), 1);
            psx_rewind_move(e.move);
            psx_rewind_get_info(&info);
            e.picked = psx_rewind_tick_at(info.selection);
            e.accepted = psx_rewind_accept() == 1;
        } else if (s_hook_frame == e.at_frame + 2) {
            e.demo_frames_at = DEMO_FIELD(frames);
            e.demo_loaded_at = DEMO_FIELD(magic) == DEMO_MAGIC;
        } else if (s_hook_frame == e.at_frame + kRunOn) {
            e.demo_frames_after = DEMO_FIELD(frames);
        }
        const int after[3] = {1, 90, 181};
        for (int i = 0; i < 3; ++i)
            if (s_hook_frame == e.at_frame + after[i]) e.boost[i] = cdrom_savestate_boost_vblanks_remaining();
    }
}

TEST(DemoWindow, RewindToTheOldestAndTheNewestSnapshotRunsOn)
{
    psxtest::TempDir dir("demo");
    ASSERT_GE(frames_setting(), s_edges[1].at_frame + kRunOn + 5);
    mod_register_frame_hook(edge_rewind_hook);
    ASSERT_EQ(run_demo(dir, true), 0);
    EXPECT_EQ(s_edges[0].picked, s_edges[0].oldest);
    EXPECT_EQ(s_edges[1].picked, s_edges[1].newest);
    EXPECT_FALSE(s_edges[0].demo_loaded_at) << "the oldest snapshot was not taken while the BIOS booted";
    EXPECT_TRUE(s_edges[1].demo_loaded_at);
    for (const EdgeRewind& e : s_edges) {
        EXPECT_TRUE(e.accepted) << "at frame " << e.at_frame;
        // the demo starts, or goes on, counting its frames
        EXPECT_GT(e.demo_frames_after, e.demo_frames_at + kRunOn / 2) << "after the rewind at frame " << e.at_frame;
        // armed by the load, one VBlank off per frame (the load's own frame
        // and the next one have run when the hook first looks)
        EXPECT_GE(e.boost[0], 178);
        EXPECT_LE(e.boost[0], 180);
        EXPECT_EQ(e.boost[1], e.boost[0] - 89);
        EXPECT_EQ(e.boost[2], 0);
    }
    EXPECT_EQ(DEMO_FIELD(magic), DEMO_MAGIC);
}

// ---- the on-screen display: a message box and the volume bar ----

int s_volume_before = -1, s_volume_after = -1;
int s_osd_shots_taken;

void osd_hook()
{
    ++s_hook_frame;
    if (s_hook_frame == 90) {
        s_volume_before = host_menu_neighbours()->volume_get();
        if (present_shot_request("before.png")) ++s_osd_shots_taken;
    }
    if (s_hook_frame == 100) {
        // Ctrl+C on a one-disc title: the "CD reinsert" message; then the
        // volume-down key twice, taken by the next frame's event drain
        press_ctrl_c();
        push_key_event(0x40000056, 86, 0);
        push_key_event(0x40000056, 86, 0);
    }
    if (s_hook_frame == 110) {
        s_volume_after = host_menu_neighbours()->volume_get();
        if (present_shot_request("after.png")) ++s_osd_shots_taken;
    }
}

struct Png {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    // pixels of one colour in a part of the picture (fractions of its size)
    int count(uint32_t colour, double x0, double y0, double x1, double y1) const
    {
        int n = 0;
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x < int(x1 * w); ++x) {
                const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
                n += (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) == colour;
            }
        return n;
    }
};

Png load_png(const std::filesystem::path& path)
{
    Png out;
    int n = 0;
    uint8_t* px = stbi_load(path.string().c_str(), &out.w, &out.h, &n, 3);
    if (px) out.rgb.assign(px, px + size_t(out.w) * out.h * 3);
    stbi_image_free(px);
    return out;
}

TEST(DemoWindow, TheVolumeKeyShowsTheBarAndTheMessageBox)
{
    psxtest::TempDir dir("demo");
    ASSERT_GE(frames_setting(), 120);
    mod_register_frame_hook(osd_hook);
    ASSERT_EQ(run_demo(dir, true), 0);
    EXPECT_EQ(s_osd_shots_taken, 2);
    EXPECT_EQ(s_volume_before, 100);
    EXPECT_EQ(s_volume_after, 90) << "what the audio output reads";
    const Png before = load_png(dir / "before.png"), after = load_png(dir / "after.png");
    ASSERT_GT(before.w, 0) << "no screenshot before the keys";
    ASSERT_GT(after.w, 0) << "no screenshot after the keys";
    // the box: the dark grey ground with white letters in the top-left
    // corner; the bar: its light frame and white fill at the right edge
    const uint32_t ground = 0x202020, letter = 0xFFFFFF, frame = 0xE0E0E0;
    EXPECT_EQ(before.count(ground, 0, 0, 0.5, 0.2), 0);
    EXPECT_GT(after.count(ground, 0, 0, 0.5, 0.2), after.w * after.h / 200) << "no message box";
    EXPECT_GT(after.count(letter, 0, 0, 0.5, 0.2), before.count(letter, 0, 0, 0.5, 0.2) + 20) << "no text in it";
    EXPECT_EQ(before.count(frame, 0.85, 0, 1, 1), 0);
    const int bar_frame = after.count(frame, 0.85, 0, 1, 1);
    EXPECT_GT(bar_frame, after.h / 2) << "no volume bar";
    // 90 %: the fill is white in the lower part of the bar, ground above it
    EXPECT_GT(after.count(letter, 0.85, 0.55, 1, 0.7), before.count(letter, 0.85, 0.55, 1, 0.7) + 20);
    EXPECT_GT(after.count(ground, 0.85, 0.25, 1, 0.3), 0) << "the top tenth of the bar stays empty";
}

// ---- the in-game menu over the OpenGL window changes the disc ----

std::atomic<bool> s_menu_opened{false}, s_menu_shot{false};
int s_menu_selected = -1;
std::thread s_menu_driver;

// While the menu holds the game in its pause the frame hook does not run:
// this thread waits for the menu, takes its picture and walks it to
// "Insert disc and resume" on disc 2.
void drive_menu()
{
    const PsxMenuProvider* p = deduzo_ui_psx_menu_provider();
    const auto wait = [](auto done) {
        for (int i = 0; i < 2000 && !done(); ++i) usleep(10000);
        return done();
    };
    if (!wait([&] { return p->is_open(p->user) != 0; })) return;
    s_menu_opened = true;
    const uint32_t seq = present_shot_seq();
    if (present_shot_request("menu.png")) s_menu_shot = wait([&] { return present_shot_seq() != seq; });
    // the sections: Display, System, Graphics, Disc
    for (int i = 0; i < 3; ++i) push_key_event(PSX_KEY_DOWN, PSX_SCANCODE_DOWN, 0);
    push_key_event(PSX_KEY_RETURN, PSX_SCANCODE_RETURN, 0); // into "Disc"
    push_key_event(PSX_KEY_RIGHT, PSX_SCANCODE_RIGHT, 0);   // disc 2
    push_key_event(PSX_KEY_DOWN, PSX_SCANCODE_DOWN, 0);
    push_key_event(PSX_KEY_RETURN, PSX_SCANCODE_RETURN, 0); // insert
}

void menu_hook()
{
    ++s_hook_frame;
    if (s_hook_frame == 1)
        menu_host_register_disc_hook(cdrom_disc_selected(), DEMO_DISC1, s_settings_file.string().c_str());
    if (s_hook_frame == 120) {
        push_key_event(PSX_KEY_F10, 67, 0);
        s_menu_driver = std::thread(drive_menu);
    }
    if (s_hook_frame == 120 + kLidFrames + 30) s_menu_selected = cdrom_disc_selected();
}

TEST(DemoWindow, TheGameMenuOverTheOpenGLWindowChangesTheDisc)
{
    psxtest::TempDir dir("demo");
    std::ofstream(dir / "game.toml") << "[game]\nname = \"Kelvanite Demo\"\nid = \"KLVN-00001\"\nexe = \"" DEMO_EXE
                                        "\"\ndiscs = [\"" DEMO_DISC1 "\", \"" DEMO_DISC2 "\"]\n[deduzoiler]\nseeds = "
                                        "\"seeds.txt\"\n";
    s_settings_file = dir / "settings.toml";
    ASSERT_GE(frames_setting(), 120 + kLidFrames + 40);
    mod_register_frame_hook(menu_hook);
    ASSERT_EQ(run_demo(dir, true, dir.str("game.toml")), 0);
    if (s_menu_driver.joinable()) s_menu_driver.join();
    ASSERT_TRUE(s_menu_opened) << "F10 did not open the menu";
    EXPECT_EQ(s_menu_selected, 2) << "the menu's disc change did not mount disc 2";
    ASSERT_TRUE(s_menu_shot) << "no picture of the open menu";
    const Png shot = load_png(dir / "menu.png");
    // two thirds of the 1080-line screen: 720 lines at 4:3
    ASSERT_EQ(shot.w, 960);
    ASSERT_EQ(shot.h, 720);
    // the menu window's background: the theme's (10, 12, 20) at 98 % over
    // the dimmed game. Its padding runs along every row and column of the
    // window; the dimmed game may match here and there only.
    std::vector<int> rows(shot.h), cols(shot.w);
    for (int y = 0; y < shot.h; ++y)
        for (int x = 0; x < shot.w; ++x) {
            const uint8_t* c = &shot.rgb[(size_t(y) * shot.w + x) * 3];
            if (std::abs(c[0] - 10) <= 1 && std::abs(c[1] - 12) <= 1 && std::abs(c[2] - 20) <= 1) ++rows[y], ++cols[x];
        }
    const auto extent = [](const std::vector<int>& n, int* lo, int* hi) {
        *lo = int(n.size());
        *hi = -1;
        for (int i = 0; i < int(n.size()); ++i)
            if (n[i] >= 40) *lo = std::min(*lo, i), *hi = std::max(*hi, i);
    };
    int x0, x1, y0, y1;
    extent(cols, &x0, &x1);
    extent(rows, &y0, &y1);
    EXPECT_NEAR(x1 - x0 + 1, 780, 2);
    EXPECT_NEAR(y1 - y0 + 1, 672, 2);
    EXPECT_NEAR((x0 + x1) / 2, 480, 2) << "centred";
    EXPECT_NEAR((y0 + y1) / 2, 360, 2);
}

// A render pass every frame over the displayed buffer, drawn by a "mod":
// a flat colour over the rectangle and a write outside it. What each pass
// leaves: the GL VRAM against the CPU copy, and the renderer's counters.
struct RenderPassRun {
    int passes, kept, unsynced, last_status;
    uint64_t worst_diff;
    GlPassDiag diag;
    uint32_t leaks;
    int verify;
} s_rp;

int pass_draw(CPUState*, void*, uint32_t arg)
{
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const uint32_t colour = 0x000080u | ((arg >> 8) & 0xFFu) << 8;
    for (uint32_t w : {0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0x02000000u | colour,
                       uint32_t(d.y) << 16 | uint32_t(d.x), (240u << 16) | 320u, 0x02FF00FFu, (480u << 16) | 960u,
                       (16u << 16) | 16u})
        gpu_write_gp0(w);
    return 1;
}

uint64_t gl_vram_diff_now()
{
    uint64_t n = ~0ull;
    int box[4];
    if (gl_renderer_vram_diff(&n, box, nullptr, nullptr) <= 0) return ~0ull;
    return n;
}

void render_pass_each_frame()
{
    s_rp.last_status = psx_mod_render_pass_status();
    if (s_rp.last_status != 0) return;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    uint16_t one = 0;
    gr_vram_transfer_out(0, 0, 1, 1, &one); // the CPU copy up to date
    if (gl_vram_diff_now() != 0) {
        ++s_rp.unsynced;
        return;
    }
    const VUDIvoRenderPassFrame frame = {20, 1, 0, uint16_t(d.x), uint16_t(d.y), 320, 240};
    ++s_rp.passes;
    s_rp.kept += int(psx_mod_render_pass_frame(&startup_cpu(), &frame, pass_draw, nullptr));
    s_rp.worst_diff = std::max(s_rp.worst_diff, gl_vram_diff_now());
    gl_renderer_pass_diag(&s_rp.diag);
    s_rp.leaks = gl_renderer_pass_leaks();
    s_rp.verify = gl_renderer_pass_verify_vram();
}

// The OpenGL run with temporal blending at 120 presents/s in hold mode: a
// render pass each frame leaves the GL VRAM as it was, and the presenter
// shows the passes' images between the real frames.
TEST(DemoWindow, ARenderPassEachFrameLeavesGlVramAsItWasAndHoldShowsItsImages)
{
    const char* r = std::getenv("DEMO_RENDERER");
    ASSERT_TRUE(r && std::strcmp(r, "opengl") == 0) << "needs the OpenGL renderer";
    psxtest::TempDir dir("demo");
    s_rp = RenderPassRun{};
    // what a mod asks for as it loads: hold-mode blending at 120 presents/s
    // on a flip-aware source
    ASSERT_EQ(psx_mod_set_frame_interpolation(120), 1);
    ASSERT_EQ(psx_mod_set_frame_interpolation_source(1), 1);
    ASSERT_EQ(psx_mod_set_frame_interpolation_blend(2), 1);
    mod_register_frame_hook(render_pass_each_frame);
    ASSERT_EQ(run_demo(dir, true), 0);
    EXPECT_GT(s_rp.passes, frames_setting() / 4)
        << "passes were possible on most frames; status " << s_rp.last_status << ", unsynced " << s_rp.unsynced;
    // how many the time budget admits depends on the machine's speed
    EXPECT_GT(s_rp.kept, 0);
    EXPECT_EQ(s_rp.worst_diff, 0u) << "a pass left the GL VRAM differing from the CPU copy";
    EXPECT_EQ(s_rp.leaks, 0u);
    EXPECT_EQ(s_rp.verify, 1);
    EXPECT_GT(s_rp.diag.promotions, 0u);
    EXPECT_GT(s_rp.diag.presents, 0u) << "pass images shown between real frames";
    EXPECT_EQ(s_rp.diag.blends, 0u) << "hold mode never mixes two images";
}

} // namespace
