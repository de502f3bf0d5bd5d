// A BIOS module built from our stand-in BIOS (handed over as a known image
// with its profile) by the toolchain beside a scratch "executable folder",
// loaded through the installed BiosModuleOps, registered, pinned by its
// SHA-256 (a wrong pin means delete and rebuild) and booted: the shell
// loads the program from a disc and runs it to its end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codegen/bios_known_images.h"
#include "codegen/bios_module_pin.h"
#include "codegen/psx_bios_module.h"
#include "core/crc32.h"
#include "core/dirty_ram.h"
#include "core/guest_tty.h"
#include "core/interrupts.h"
#include "core/scheduler.h"
#include "devices/cdrom/cdrom.h"
#include "host/startup/bios_resolution.h"
#include "host/startup/psx_runtime.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "support/boot_reset.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> read_file(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

// A compiled-in backend of another image: the module is not it.
void no_dispatch(CPUState*, uint32_t) {}
void no_dispatch_call(CPUState*, uint32_t, uint32_t) {}
const PsxBiosImage kOtherImage = {0, 0, 0, 0, 0, kBiosImageBytes, 0x12345678u, 0, "", "OTHER", 1};
const PsxBiosBackend kOther = {&kOtherImage, no_dispatch, no_dispatch_call, nullptr, 0, nullptr, 0};

struct Progress {
    std::vector<float> fractions;
    std::vector<std::string> texts;
};
void on_progress(void* ctx, float fraction, const char* text)
{
    auto* p = static_cast<Progress*>(ctx);
    p->fractions.push_back(fraction);
    p->texts.push_back(text ? text : "");
}

// The scratch executable folder with its overlay toolchain: the generator
// and the headers of this build, and the profile of the stand-in image.
void make_toolchain(const fs::path& root)
{
    const fs::path tc = root / "overlay_toolchain";
    fs::create_directories(tc / "bios_profiles");
    fs::create_symlink(fs::path(PSX_OVERLAY_TOOLCHAIN) / "psx_codegen", tc / "psx_codegen");
    fs::create_directory_symlink(fs::path(PSX_OVERLAY_TOOLCHAIN) / "include", tc / "include");
    fs::copy_file(BIOS_PROFILE, tc / "bios_profiles" / "KSTANDIN.toml");
}

// Boots from the reset vector on the active backend with the disc in the
// drive.
std::string boot(CPUState& ctx, const char* disc)
{
    psxtest::reset_for_boot(ctx, BIOS_ROM, disc);
    // the embedded program's text is the translated game's image
    static std::vector<uint8_t> text;
    const std::vector<uint8_t> exe = read_file(BIOS_BOOT_EXE);
    if (exe.size() <= 2048)
        return "no boot program";
    const auto le32 = [&](size_t at) {
        return uint32_t(exe[at]) | uint32_t(exe[at + 1]) << 8 | uint32_t(exe[at + 2]) << 16 | uint32_t(exe[at + 3]) << 24;
    };
    const uint32_t taddr = le32(0x18) & 0x1FFFFFFFu, tsize = le32(0x1C);
    text.assign(exe.begin() + 2048, exe.begin() + 2048 + tsize);
    dirty_ram_register_text_image(taddr, text.data(), tsize);
    psx_guest_tty_reset();
    ctx.pc = 0xBFC00000u;
    psx_scheduler_run(&ctx);
    char buf[4096];
    const size_t n = psx_guest_tty_snapshot(buf, sizeof buf, nullptr);
    return std::string(buf, n);
}

TEST(BiosModule, BuildsLoadsPinsAndBootsTheStandInBios)
{
    psx_runtime_install();
    ASSERT_EQ(psx_bios_register_builtin(&kOther), 1);
    psxtest::TempDir dir("bios_module");
    const fs::path root = dir.path();
    make_toolchain(root);
    const std::vector<uint8_t> rom = read_file(BIOS_ROM);
    ASSERT_EQ(rom.size(), kBiosImageBytes);
    const uint32_t crc = crc32_compute(rom.data(), rom.size());
    static const PsxKnownBiosImage row = {"KSTANDIN", "KELVANITE-STANDIN", crc, kBiosImageBytes};
    psx_known_bios_set_extra(&row);

    const BiosModuleOps* ops = bios_resolution_module_ops();
    const std::string r = root.string();
    ASSERT_EQ(ops->supported(r.c_str()), 1);
    EXPECT_EQ(ops->is_cached(BIOS_ROM, r.c_str()), 0);
    char error[256] = {0};
    EXPECT_EQ(ops->acquire(BIOS_ROM, r.c_str(), 0, error, sizeof error), nullptr);
    EXPECT_STREQ(error, "not built yet");

    Progress progress;
    ops->set_progress(on_progress, &progress);
    const PsxBiosBackend* b = ops->acquire(BIOS_ROM, r.c_str(), 1, error, sizeof error);
    ops->set_progress(nullptr, nullptr);
    ASSERT_NE(b, nullptr) << error;
    EXPECT_EQ(b->image->crc32, crc);
    EXPECT_EQ(b->image->bundled, 0u);
    EXPECT_NE(b, &kOther);
    // every step of the build, in order, ending with the published one
    const std::vector<float> steps = {0.02f, 0.05f, 0.15f, 0.30f, 0.90f, 1.0f};
    std::vector<float> seen;
    for (float f : progress.fractions)
        if (f >= 0)
            seen.push_back(f);
    EXPECT_EQ(seen, steps);
    EXPECT_EQ(progress.texts.back(), "BIOS backend ready.");

    char path[1400];
    ASSERT_EQ(psx_bios_module_cache_path(r.c_str(), "KSTANDIN", crc, path, sizeof path), 1);
    EXPECT_EQ(ops->is_cached(BIOS_ROM, r.c_str()), 1);
    EXPECT_EQ(fs::status(fs::path(path).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // a second acquire is the registered backend: the cache is not touched
    fs::rename(path, std::string(path) + ".away");
    EXPECT_EQ(ops->acquire(BIOS_ROM, r.c_str(), 0, error, sizeof error), b);
    fs::rename(std::string(path) + ".away", path);

    // take the module out of the registry again (it is the last entry), so
    // that the next acquire goes to the cache
    ASSERT_EQ(psx_bios_registry[psx_bios_registry_count - 1], b);
    --psx_bios_registry_count;

    // a pin that is not the file's: nothing mapped, the module deleted
    {
        std::ofstream pin(std::string(path) + ".sha256", std::ios::binary | std::ios::trunc);
        pin << bios_module_pin_text(std::string(64, '0'));
    }
    EXPECT_EQ(ops->acquire(BIOS_ROM, r.c_str(), 0, error, sizeof error), nullptr);
    EXPECT_STREQ(error, "not built yet");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_NE(std::strstr(psx_bios_module_last_message(), "SHA-256 differs"), nullptr)
        << psx_bios_module_last_message();

    // rebuilt, and it boots
    const PsxBiosBackend* again = ops->acquire(BIOS_ROM, r.c_str(), 1, error, sizeof error);
    ASSERT_NE(again, nullptr) << error;
    ASSERT_EQ(psx_bios_activate(again), 1);
    static CPUState ctx;
    const std::string tty = boot(ctx, BIOS_BOOT_DISC);
    EXPECT_NE(tty.find("kelvanite bios: kernel up\n"), std::string::npos) << tty;
    // the shell found the program through the drive, as from a game's disc
    EXPECT_NE(tty.find("kelvanite bios: boot cdrom:\\TEST\\BOOT.EXE;1\n"), std::string::npos) << tty;
    EXPECT_NE(tty.find("boot program: hello\n"), std::string::npos) << tty;
    EXPECT_NE(tty.find("kelvanite bios: exit 00000007\n"), std::string::npos) << tty;
    EXPECT_EQ(ctx.gpr[2], 7u);
    psx_known_bios_set_extra(nullptr);
}

// The loader's refusals that need no build: each leaves nothing mapped.
TEST(BiosModule, RefusesFilesThatAreNotItsModules)
{
    psxtest::TempDir dir("bios_module_refuse");
    const fs::path folder = dir.path() / "m";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const std::string module = (folder / "X_00000000.so").string();
    char error[256];
    EXPECT_EQ(psx_bios_module_load(module.c_str(), error, sizeof error), nullptr);
    EXPECT_STREQ(error, "module file missing");
    // not a shared object, but pinned correctly: mapping fails after the pin
    { std::ofstream(module, std::ios::binary) << "not a module"; }
    EXPECT_EQ(psx_bios_module_load(module.c_str(), error, sizeof error), nullptr);
    EXPECT_STREQ(error, "no pin recorded for the module");
    { std::ofstream(module + ".sha256", std::ios::binary) << bios_module_pin_text(bios_module_file_sha256(module)); }
    EXPECT_EQ(psx_bios_module_load(module.c_str(), error, sizeof error), nullptr);
    EXPECT_EQ(std::string(error).rfind("cannot map the module", 0), 0u) << error;
    // a folder others may write is refused before anything is read
    fs::permissions(folder, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(psx_bios_module_load(module.c_str(), error, sizeof error), nullptr);
    EXPECT_STREQ(error, "module folder is open to other users");
}

// Images the acquire refuses before any toolchain is asked.
TEST(BiosModule, AcquireRefusesUnknownAndUnreadableImages)
{
    psx_runtime_install();
    if (!psx_bios_bundled())
        ASSERT_EQ(psx_bios_register_builtin(&kOther), 1);
    psxtest::TempDir dir("bios_module_images");
    struct Case {
        size_t size;
        const char* error;
    };
    const Case cases[] = {
        {0, "cannot read the BIOS file"},
        {kBiosImageBytes + 1, "no shipped profile matches this image (size/CRC)"},
        {kBiosImageBytes, "no shipped profile matches this image (size/CRC)"},
    };
    for (const Case& c : cases) {
        const std::string p = (dir.path() / ("img" + std::to_string(c.size))).string();
        { std::ofstream(p, std::ios::binary) << std::string(c.size, '\x5a'); }
        char error[256] = {0};
        EXPECT_EQ(psx_bios_module_acquire(p.c_str(), dir.path().string().c_str(), 1, error, sizeof error), nullptr);
        EXPECT_STREQ(error, c.error) << c.size;
    }
}

// Builder output lines as progress.
TEST(BiosModule, BuilderLinesBecomeProgress)
{
    struct Case {
        const char* line;
        bool reports;
        float fraction;
        const char* text;
    };
    const Case cases[] = {
        {"  compile: anything", true, 0.30f, "Compiling the BIOS backend (this is the long step)\xE2\x80\xA6"},
        {"dump: reading x", true, 0.05f, "dump: reading x"},
        {"emit: y\r\n", true, 0.15f, "Deduzoiling your BIOS image\xE2\x80\xA6"},
        {"self-check: z", true, 0.90f, "Checking the built backend\xE2\x80\xA6"},
        {"PSX_BIOS_MODULE_PUBLISHED /m.so", true, 1.0f, "BIOS backend ready."},
        {"warning: opcode 0x2F seen", false, 0, ""},
        {"   ", false, 0, ""},
        {"plain log\r", true, -1.0f, "plain log"},
    };
    for (const Case& c : cases) {
        float f = 7;
        std::string text;
        EXPECT_EQ(psx_bios_module_progress_of_line(c.line, &f, &text), c.reports) << c.line;
        if (!c.reports)
            continue;
        EXPECT_FLOAT_EQ(f, c.fraction) << c.line;
        EXPECT_EQ(text, c.text) << c.line;
    }
    float f;
    std::string text;
    ASSERT_TRUE(psx_bios_module_progress_of_line(std::string(300, 'a').c_str(), &f, &text));
    EXPECT_EQ(text.size(), 199u);
}

} // namespace
