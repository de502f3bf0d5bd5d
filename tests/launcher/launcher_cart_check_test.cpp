// The cartridge profiles' media check and the play-time patch steps that
// wait on it: verdicts against the host's fingerprints and known dumps,
// the header skips, archives, unreadable files, and a verified ROM's
// patched copy becoming the path the game boots.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/psx_sha1.h"
#include "launcher/launcher_cart_check.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_model_media.h"
#include "launcher/launcher_values.h"
#include "launcher_scratch.h"
#include "patch_encoder.h"

namespace {

// Hashes the bytes in memory, independent of how the launcher reads the file, so it can stand as
// the expected value for media_sha1. The buffer of 41 holds 40 hex digits and the terminator.
std::string sha1(const std::string& s)
{
    uint8_t d[20];
    char hex[41];
    deduzoui_sha1_compute(s.data(), s.size(), d);
    deduzoui_sha1_hex(d, hex);
    return hex;
}

// The model keeps only a pointer to its profile, so this one is static and outlives every model.
// Everything except the id is zero.
const LauncherSystemProfile* cart_profile()
{
    static LauncherSystemProfile p = [] {
        LauncherSystemProfile q;
        memset(&q, 0, sizeof q);
        q.id = "snes";
        return q;
    }();
    return &p;
}

std::unique_ptr<LauncherModel> cart_model()
{
    auto m = lntest::disc_model();
    m->profile = cart_profile();
    return m;
}

TEST(CartCheck, VerdictsAgainstFingerprintsAndKnownDumps)
{
    lntest::WorkIn w("ln_cart");
    const std::string rom(4096, 'r');
    const std::string good = w.file("good.sfc", rom);
    const std::string bad_body(4096, 'b');
    const std::string bad = w.file("bad.sfc", bad_body);
    const std::string good_sha1 = sha1(rom), bad_sha1 = sha1(bad_body);
    auto m = cart_model();

    launcher_model_set_rom(m.get(), good.c_str());
    EXPECT_EQ(m->media_verdict, 2) << "nothing to compare with";
    EXPECT_EQ(std::string(m->media_sha1), good_sha1);

    // The model points at this array and its strings without copying them, so they must stay alive
    // while it is used.
    const char* sha1s[] = {good_sha1.c_str()};
    m->rom_sha1 = sha1s;
    m->rom_sha1_count = 1;
    // The ROM is set again so that the verdict is worked out against the new list: the same file
    // goes from 2, nothing to compare with, to 1.
    launcher_model_set_rom(m.get(), good.c_str());
    EXPECT_EQ(m->media_verdict, 1);
    EXPECT_EQ(launcher_model_rom_verified(m.get()), 1);
    char headline[64];
    launcher_model_rom_headline(m.get(), headline, sizeof headline);
    EXPECT_STREQ(headline, "ROM verified");

    // Empties the fingerprint list, which leaves the known dumps below to decide alone.
    m->rom_sha1_count = 0;
    // The hash is put in upper case to show that the comparison ignores case.
    const std::string upper_bad = [&] {
        std::string u = bad_sha1;
        for (char& c : u) c = char(toupper(c));
        return u;
    }();
    // The fifth member says whether the game accepts the dump. Rev A is known but refused, which
    // gives verdict 3, and Rev B is accepted.
    const LauncherRomVariant rows[] = {{"Rev A", nullptr, upper_bad.c_str(), nullptr, 0, "Rev A crashes."},
                                       {"Rev B", nullptr, good_sha1.c_str(), nullptr, 1, nullptr}};
    m->rom_variants = rows;
    m->rom_variant_count = 2;
    launcher_model_set_rom(m.get(), bad.c_str());
    EXPECT_EQ(m->media_verdict, 3);
    EXPECT_STREQ(m->media_identified_as, "Rev A");
    launcher_model_rom_headline(m.get(), headline, sizeof headline);
    EXPECT_STREQ(headline, "Wrong ROM");
    // The note is put together from the row that matched, the accepted row with its hash, and the
    // matched row's own remark.
    EXPECT_EQ(std::string(m->media_note),
              "This is Rev A. Game needs Rev B (SHA-1 " + good_sha1 + "). Rev A crashes.");
    launcher_model_set_rom(m.get(), good.c_str());
    EXPECT_EQ(m->media_verdict, 1) << "an accepted known dump";

    // The length is given because the header ends in a zero byte, at which a plain C string would
    // stop after three bytes.
    const std::string gz = w.file("game.sfc.gz", std::string("\x1F\x8B\x08\x00", 4) + std::string(100, 'z'));
    launcher_model_set_rom(m.get(), gz.c_str());
    EXPECT_EQ(m->media_verdict, 5);
    EXPECT_STREQ(m->media_note,
                 "This is a gzip archive, not a ROM. Extract it first, then select the ROM file that was inside.");

    launcher_model_set_rom(m.get(), w.dir.str("gone.sfc").c_str());
    EXPECT_EQ(m->media_verdict, 6);
    EXPECT_STREQ(m->media_note, "This file could not be opened. It may have been moved or deleted.");
    launcher_model_set_rom(m.get(), w.file("empty.sfc", "").c_str());
    EXPECT_STREQ(m->media_note, "This file is empty.");
}

TEST(CartCheck, HeadersAreLeftOutOfTheHashes)
{
    lntest::WorkIn w("ln_headers");
    // The files are 1048576 bytes plus a header of 512 or 16, and the reported hash must be that
    // of the body alone.
    const std::string body(1 << 20, 'q');
    const struct {
        std::string header;
    } cases[] = {{std::string(512, '\0')}, {std::string("NES\x1A", 4) + std::string(12, '\0')}};
    for (const auto& c : cases) {
        auto m = cart_model();
        launcher_model_set_rom(m.get(), w.file("rom.bin", c.header + body).c_str());
        EXPECT_EQ(std::string(m->media_sha1), sha1(body)) << c.header.size();
    }
}

TEST(CartCheck, AVerifiedRomsPatchedCopyIsWhatTheGameBoots)
{
    lntest::WorkIn w("ln_patch");
    const std::string rom(64, 'a');
    const std::string path = w.file("game.sfc", rom);
    patchenc::Ips ips;
    // Writes five bytes at offset 4, so the 64-byte ROM keeps bytes 0 to 3, takes HELLO in 4 to 8
    // and continues unchanged from byte 9.
    ips.data(4, patchenc::bytes("HELLO"));
    const patchenc::Bytes patch = ips.done();
    const std::string patch_path = w.file("fix.ips", std::string(patch.begin(), patch.end()));
    const std::string good_sha1 = sha1(rom);
    const char* sha1s[] = {good_sha1.c_str()};

    auto m = cart_model();
    m->rom_patch_offered = 1;
    const std::string cache = w.dir.str("cache");
    std::filesystem::create_directories(cache);
    m->rom_patch_cache_dir = cache.c_str();
    launcher_model_set_rom(m.get(), path.c_str());
    launcher_model_set_rom_patch(m.get(), patch_path.c_str());
    // No fingerprint is set yet, so the ROM has nothing to match, and that is not enough to patch
    // it.
    EXPECT_EQ(launcher_model_prepare_rom_patch(m.get()), 0) << "an unverified ROM is not patched";
    EXPECT_STREQ(m->rom_patch_status, "The source ROM must verify before applying a patch.");

    m->rom_sha1 = sha1s;
    m->rom_sha1_count = 1;
    // Selecting the ROM again verifies it and keeps the patch chosen earlier, which is not set a
    // second time.
    launcher_model_set_rom(m.get(), path.c_str());
    ASSERT_EQ(launcher_model_prepare_rom_patch(m.get()), 1) << m->rom_patch_status;
    const std::string copy = launcher_model_effective_rom_path(m.get());
    EXPECT_NE(copy, path);
    EXPECT_EQ(lntest::read(copy), rom.substr(0, 4) + "HELLO" + rom.substr(9));
    // The settings remember which ROM the copy was made from, here the original path.
    EXPECT_EQ(std::string(m->settings.rom_patch_source), path);

    launcher_model_toggle_rom_patch(m.get());
    // With the patch switched off there is nothing to prepare, and that counts as success.
    EXPECT_EQ(launcher_model_prepare_rom_patch(m.get()), 1);
    EXPECT_EQ(std::string(launcher_model_effective_rom_path(m.get())), path) << "patch off: the ROM itself";
}

}  // namespace

namespace {

TEST(CartCheck, CommitRemembersOnlyAnAcceptedRom)
{
    lntest::WorkIn w("ln_commit");
    const std::string rom(2048, 'k');
    const std::string path = w.file("game.sfc", rom);
    const std::string good = sha1(rom), other = sha1("other");
    auto m = cart_model();
    m->media_sidecar_name = "rom.cfg";
    // The hash of some other text, so the ROM is refused and the commit must leave no sidecar
    // behind.
    const char* wrong[] = {other.c_str()};
    m->rom_sha1 = wrong;
    m->rom_sha1_count = 1;
    launcher_model_set_rom(m.get(), path.c_str());
    launcher_model_commit(m.get(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(w.dir / "rom.cfg")) << "a ROM the game does not accept";
    const char* right[] = {good.c_str()};
    m->rom_sha1 = right;
    // The count is still 1 and only the array changed, so setting the ROM again is what turns the
    // verdict around before the second commit.
    launcher_model_set_rom(m.get(), path.c_str());
    launcher_model_commit(m.get(), nullptr);
    // The sidecar holds the ROM's path followed by a newline.
    EXPECT_EQ(lntest::read("rom.cfg"), path + "\n");
}

}  // namespace
