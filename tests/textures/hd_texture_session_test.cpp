// The session against scratch pack folders and a VRAM array of its own.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "gpu/gr_neighbours.h"
#include "support/temp_dir.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/duck_texture_hash.h"
#include "textures/duck_texture_name.h"
#include "textures/hd_texture_diag.h"
#include "textures/hd_texture_draw.h"
#include "textures/texture_dump_png.h"
#include "textures/hd_texture_hooks.h"
#include "textures/hd_texture_residency.h"
#include "textures/hd_texture_session.h"
#include "textures/hd_texture_session_state.h"

namespace {

namespace fs = std::filesystem;

// Runs the session calls the way an emulated GPU would: hand over VRAM, configure a pack folder,
// announce uploads, draws and copies, then read back counters, images and session state. The
// session, the installed row and the generation count are global, so a test starts clean only
// because TearDown ended the previous one.
class Session : public ::testing::Test {
protected:
    psxtest::TempDir tmp{"texsession"};
    std::vector<uint16_t> vram = std::vector<uint16_t>(1024 * 512, 0);
    char error[256] = "";

    // The session gets the bare pointer and tests write texels afterwards, so the vector must keep
    // its size and address for the whole test.
    void SetUp() override { gpu_hd_textures_set_vram(vram.data()); }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the global session is gone before
        // the VRAM array and the scratch folder are.
        gpu_hd_textures_shutdown();
        // Suppression is switched separately from the session, and one test leaves it on, so it is
        // cleared here for the next one.
        gpu_hd_textures_suppress_dumps(0);
    }

    // Creates missing parents too, so a nested name such as "other/replacements" works.
    std::string folder(const std::string& name)
    {
        const fs::path p = tmp.path() / name;
        fs::create_directories(p);
        return p.string();
    }
    // Returns 1 when the folder is accepted and 0 when refused, with the reason in error.
    int configure(const std::string& dir, int replacements = 1, int dump = 0)
    {
        return gpu_hd_textures_configure(dir.c_str(), replacements, dump, error, sizeof error);
    }
    // Needs a configured session: the pointers are followed without a check.
    size_t uploads() const { return g_hd_session.session->duck->track.uploads.size(); }
    void upload(int x, int y, int w, int h)
    {
        // Coordinates wrap at the VRAM edges, so x = 1020 with w = 8 fills columns 1020 to 1023
        // and then 0 to 3. The pattern starts at 1, which sets the texels apart from the zeroed
        // array.
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                vram[((y + r) & 511) * 1024 + ((x + c) & 1023)] = (uint16_t)(r * 37 + c * 5 + 1);
        gpu_hd_textures_begin_upload(x, y, w, h);
        gpu_hd_textures_track_upload(x, y, w, h);
    }
};

TEST_F(Session, RowIsInstalledOnlyWhileASessionIsConfigured)
{
    EXPECT_EQ(g_gr_textures, &gr_no_textures);
    ASSERT_EQ(configure(folder("pack"), 0, 0), 1) << error;
    EXPECT_NE(g_gr_textures, &gr_no_textures);
    EXPECT_EQ(g_gr_textures->active(), 0); // both switches off: loaded, not active
    gpu_hd_textures_shutdown();
    EXPECT_EQ(g_gr_textures, &gr_no_textures);
    ASSERT_EQ(configure(folder("pack")), 1) << error;
    EXPECT_EQ(g_gr_textures->active(), 1);
    // An empty folder is accepted when both switches are off and ends the session. With
    // replacements on, the same empty folder is an error, as the next test shows.
    EXPECT_EQ(gpu_hd_textures_configure("", 0, 0, error, sizeof error), 1);
    EXPECT_EQ(g_gr_textures, &gr_no_textures);
    EXPECT_EQ(gpu_hd_textures_active(), 0);
}

TEST_F(Session, ConfigureDecisionsAndGeneration)
{
    // The count runs on across tests in one process, so only differences from this start value can
    // be checked.
    const uint64_t g0 = gpu_hd_textures_generation();
    gpu_hd_textures_shutdown(); // without a session too
    EXPECT_EQ(gpu_hd_textures_generation(), g0 + 1);

    const std::string pack = folder("pack");
    ASSERT_EQ(configure(pack, 1, 1), 1) << error;
    EXPECT_EQ(gpu_hd_textures_generation(), g0 + 2);
    EXPECT_TRUE(fs::is_directory(fs::path(pack) / "replacements"));
    EXPECT_TRUE(fs::is_directory(fs::path(pack) / "dumps"));
    EXPECT_EQ(gpu_hd_textures_replacements_enabled() + gpu_hd_textures_dump_enabled(), 2);

    struct Case {
        const char* folder;
        int replacements;
        std::string message;
    };
    // The name alone makes this folder a refused one, since it is empty. The string must outlive
    // the table below, which keeps only its c_str().
    const std::string crc = folder("game-texture-replacements");
    const Case refused[] = {
        {"", 1, "Select an external texture-pack directory."},
        {crc.c_str(), 1, ""}, // the CRC-named reader's own message
    };
    for (const Case& c : refused) {
        EXPECT_EQ(configure(c.folder, c.replacements), 0) << c.folder;
        if (!c.message.empty())
            EXPECT_EQ(std::string(error), c.message);
        else
            EXPECT_STRNE(error, "");
        EXPECT_EQ(g_hd_session.session->path, pack) << "a refused configure keeps the session";
        EXPECT_EQ(gpu_hd_textures_generation(), g0 + 2);
    }
    // The refusal comes before the pack subfolders are made, so a rejected folder is left as it
    // was.
    EXPECT_FALSE(fs::exists(fs::path(crc) / "replacements"));

    // "replacements" chosen: the pack folders are made beside it
    const std::string inner = folder("other/replacements");
    // Dumping is off here, yet the dumps folder is still created.
    ASSERT_EQ(configure(inner), 1) << error;
    EXPECT_TRUE(fs::is_directory(tmp.path() / "other" / "dumps"));
    EXPECT_FALSE(fs::exists(fs::path(inner) / "replacements"));
    // Replacing a live session counts as one step, from g0 + 2 to g0 + 3, not one for the old
    // session and one for the new.
    EXPECT_EQ(gpu_hd_textures_generation(), g0 + 3);
}

TEST_F(Session, ReloadKeepsTrackingOnlyForTheSameFolderWhileActive)
{
    // The buffer starts as "x", so a reload that failed without writing its message would be
    // caught.
    char e[64] = "x";
    EXPECT_EQ(gpu_hd_textures_reload(e, sizeof e), 0);
    EXPECT_STREQ(e, "No texture-pack session is active.");

    const std::string pack = folder("pack");
    ASSERT_EQ(configure(pack), 1) << error;
    upload(64, 0, 16, 16);
    ASSERT_EQ(uploads(), 1u);
    ASSERT_EQ(gpu_hd_textures_reload(error, sizeof error), 1) << error;
    EXPECT_EQ(uploads(), 1u);
    // Another folder while the session is active: the upload that survived the reload must go.
    ASSERT_EQ(configure(folder("elsewhere")), 1) << error;
    EXPECT_EQ(uploads(), 0u);

    ASSERT_EQ(configure(pack, 0, 0), 1) << error;
    upload(64, 0, 16, 16);
    ASSERT_EQ(configure(pack), 1) << error;
    EXPECT_EQ(uploads(), 0u) << "nothing is carried from an inactive session";
}

TEST_F(Session, UploadAndCopyRectanglesThatCannotBeFollowedResetTracking)
{
    ASSERT_EQ(configure(folder("pack")), 1) << error;
    struct Case {
        // The event is a plain function pointer, so the lambdas can capture nothing. The last
        // field is the number of uploads tracked after the event.
        const char* what;
        void (*event)();
        size_t left;
    };
    // A 1 can arise in two ways: in the first case the big upload overwrites the earlier one and
    // is counted in its place, in the others the earlier one survives. The rectangles at row 300
    // miss the upload in rows 0 to 15, so a 0 there must come from a reset and not from an
    // overlap. The last case writes one texel inside it, and that drops the whole upload.
    const Case cases[] = {
        {"1024 x 511 upload is tracked",
         [] {
             gpu_hd_textures_begin_upload(0, 0, 1024, 511);
             gpu_hd_textures_track_upload(0, 0, 1024, 511);
         },
         1},
        {"whole-VRAM upload resets", [] { gpu_hd_textures_track_upload(0, 0, 1024, 512); }, 0},
        {"empty invalidate is ignored", [] { gpu_hd_textures_invalidate(64, 0, 0, 16); }, 1},
        {"1025 wide invalidate resets", [] { gpu_hd_textures_invalidate(0, 300, 1025, 1); }, 0},
        {"1025 wide upload begin resets", [] { gpu_hd_textures_begin_upload(0, 300, 1025, 1); }, 0},
        {"1025 wide track is ignored", [] { gpu_hd_textures_track_upload(0, 300, 1025, 1); }, 1},
        {"empty copy resets", [] { gpu_hd_textures_begin_copy(0, 300, 8, 300, 0, 4); }, 0},
        {"write over it drops it", [] { gpu_hd_textures_invalidate(70, 4, 1, 1); }, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from exactly one tracked upload, so no result depends on the case
        // before it.
        gpu_hd_textures_reset_tracking();
        upload(64, 0, 16, 16);
        ASSERT_EQ(uploads(), 1u);
        c.event();
        EXPECT_EQ(uploads(), c.left) << c.what;
    }
}

TEST_F(Session, DumpSwitchSuppressionAndDiagnostics)
{
    GpuHdTextureDiag d;
    gpu_hd_textures_get_diag(&d);
    EXPECT_STREQ(d.root, "");
    EXPECT_STREQ(d.diagnostic, "");
    EXPECT_EQ(d.format, 0);

    const std::string pack = folder("pack");
    ASSERT_EQ(configure(pack, 0, 1), 1) << error;
    // Both corners are inclusive, so this is 16 x 16 texels.
    const int32_t box[4] = {0, 0, 15, 15};
    gpu_hd_textures_suppress_dumps(1);
    gpu_hd_textures_observe_draw(0x100, 0, 480, box, 0, 0);
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.draw_queries, 1u) << "suppressed draws still count";
    EXPECT_EQ(d.format, 2);
    EXPECT_EQ(d.dump, 1);
    EXPECT_EQ(std::string(d.root), pack);
    // Page texels run from 0 to 255, so a right edge of 256 is one too far.
    const int32_t outside[4] = {0, 0, 256, 15};
    gpu_hd_textures_observe_draw(0x100, 0, 480, outside, 0, 0);
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.draw_queries, 1u) << "a box past the page gives no query";

    // a stopped dumper: the session's switch stays on, the record says off
    g_hd_session.session->dump_failed = true;
    g_hd_session.session->last_error = "disk full";
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.dump, 0);
    EXPECT_EQ(gpu_hd_textures_dump_enabled(), 1);
    EXPECT_STREQ(d.diagnostic, "disk full");
    // The pointer is kept to check a promise to callers: it stays the same while the text does,
    // changes when the text changes, and the old pointer still reads the old text.
    const char* first = d.diagnostic;
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.diagnostic, first);
    g_hd_session.session->last_error = "other";
    gpu_hd_textures_get_diag(&d);
    EXPECT_NE(d.diagnostic, first);
    EXPECT_STREQ(first, "disk full");

    // Turning the switch off also clears the recorded failure.
    gpu_hd_textures_set_dump_enabled(0);
    EXPECT_EQ(gpu_hd_textures_dump_enabled(), 0);
    EXPECT_FALSE(g_hd_session.session->dump_failed);
    gpu_hd_textures_note_applied();
    // The argument 1 counts an eviction, not an upload, as the two counters below show.
    gpu_hd_textures_note_gl_cache(1);
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.applied_draws, 1u);
    EXPECT_EQ(d.gl_evictions, 1u);
    EXPECT_EQ(d.gl_uploads, 0u);
}

TEST_F(Session, DumpingOnWithoutReplacementsStartsTrackingAfresh)
{
    ASSERT_EQ(configure(folder("pack"), 1, 0), 1) << error;
    upload(64, 0, 16, 16);
    gpu_hd_textures_set_dump_enabled(1);
    EXPECT_EQ(uploads(), 1u) << "replacements on: tracking stays";
    ASSERT_EQ(configure(folder("pack2"), 0, 0), 1) << error;
    upload(64, 0, 16, 16);
    // Both switches were off, so this call is what makes the session active. What was seen before
    // that is dropped, as with a configure after an inactive session.
    gpu_hd_textures_set_dump_enabled(1);
    EXPECT_EQ(uploads(), 0u);
}

TEST_F(Session, ResidencyRecordTiesTrackingToPackAndVram)
{
    // Junk start values prove that save clears both outputs even when it returns 0. The pointer is
    // never followed.
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    size_t size = 9;
    ASSERT_EQ(configure(folder("pack")), 1) << error;
    EXPECT_EQ(gpu_hd_textures_residency_save(&out, &size), 0) << "hash-named only: nothing to save";
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);

    const uint8_t payload[4] = {1, 2, 3, 4};
    const uint32_t crc = hd_residency_vram_crc(vram.data());
    uint8_t* rec = hd_residency_build(7, crc, payload, sizeof payload, &size);
    ASSERT_NE(rec, nullptr);
    size_t n = 0;
    // The payload is returned as a pointer into the record, after 16 header bytes, so it is valid
    // only until rec is freed.
    EXPECT_EQ(hd_residency_payload(rec, size, 7, crc, &n), rec + 16);
    EXPECT_EQ(n, 4u);
    // One byte less than the header is refused, and so is a different first key on the next line.
    EXPECT_EQ(hd_residency_payload(rec, 15, 7, crc, &n), nullptr);
    EXPECT_EQ(hd_residency_payload(rec, size, 8, crc, &n), nullptr);
    // One changed word, at column 904 of row 4, gives another CRC, so the record no longer belongs
    // to this VRAM.
    vram[5000] = 1;
    EXPECT_EQ(hd_residency_payload(rec, size, 7, hd_residency_vram_crc(vram.data()), &n), nullptr);
    // A changed header byte is refused even though the key and CRC still match.
    rec[4] = 1;
    EXPECT_EQ(hd_residency_payload(rec, size, 7, crc, &n), nullptr);
    free(rec);
}

// A 15-bit 16 x 16 texture at (64, 0) and a replacement named by its
// hash, four times the size, all red.
TEST_F(Session, SingleCoveringPartIsHandedOutOnceDecoded)
{
    const std::string pack = folder("pack");
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++)
            vram[r * 1024 + 64 + c] = (uint16_t)(0x1000 + r * 16 + c);
    DuckTextureKey key;
    key.texture_hash = duck_texture_hash_rect(vram.data(), vram.size(), 64, 0, 16, 16);
    key.source_width = key.source_height = key.width = key.height = 16;
    key.kind = DUCK_KIND_TEXUPLOAD;
    key.format = DUCK_FORMAT_C16;
    std::vector<uint8_t> red(64 * 64 * 4, 0);
    // Only the first and fourth byte of each pixel are set, which is opaque red in RGBA order.
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = red[i + 3] = 255;
    // Made by hand because configure, which would create the folder, runs only after the PNG is
    // written.
    fs::create_directories(fs::path(pack) / "replacements");
    duck_texture::write_dump_png(fs::path(pack) / "replacements" / (duck_texture::stem(key) + ".png"), red.data(), 64,
                                 64);
    ASSERT_EQ(configure(pack, 0, 0), 1) << error;
    gpu_hd_textures_begin_upload(64, 0, 16, 16);
    gpu_hd_textures_track_upload(64, 0, 16, 16);
    const uint16_t texpage = 1 | 2 << 7; // page x 64, 15-bit
    const int32_t box[4] = {0, 0, 15, 15};
    GpuHdTextureImage image;
    EXPECT_EQ(gpu_hd_textures_acquire_draw(texpage, 0, 0, box, 0, 0, &image), 0) << "replacements off";

    ASSERT_EQ(configure(pack, 1, 0), 1) << error; // an inactive session hands no tracking over
    gpu_hd_textures_begin_upload(64, 0, 16, 16);
    gpu_hd_textures_track_upload(64, 0, 16, 16);
    int got = 0;
    // The image may not be decoded at the first call, so the draw is retried for up to 400 x 5 ms,
    // about 2 seconds. The image is released after a failed try as well.
    for (int i = 0; i < 400 && !got; i++) {
        got = gpu_hd_textures_acquire_draw(texpage, 0, 0, box, 0, 0, &image);
        if (!got) {
            gpu_hd_textures_release_image(&image);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_EQ(got, 1);
    EXPECT_EQ(image.width, 64);
    // Bytes per row: 64 pixels x 4. The extent below is in texels of the original, so each texel
    // gets 4 pixels across.
    EXPECT_EQ(image.stride, 256);
    EXPECT_EQ(image.extent_u, 16);
    EXPECT_EQ(image.origin_u, 0);
    EXPECT_EQ(image.kind, 2);
    EXPECT_EQ(image.generation, gpu_hd_textures_generation());
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 8), std::vector<uint8_t>({255, 0, 0, 255, 255, 0, 0, 255}));
    gpu_hd_textures_release_image(&image);
    EXPECT_EQ(image.hold, nullptr);

    // one texel past the texture: the part no longer covers the draw alone,
    // so it is composed over the draw's own texels
    const int32_t wider[4] = {0, 0, 16, 15};
    ASSERT_EQ(gpu_hd_textures_acquire_draw(texpage, 0, 0, wider, 0, 0, &image), 1);
    EXPECT_EQ(image.kind, 4);
    // Texels 0 to 16 inclusive make 17.
    EXPECT_EQ(image.extent_u, 17);
    gpu_hd_textures_release_image(&image);
    GpuHdTextureDiag d;
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.draw_queries, 2u); // the image was preloaded: the first lookup had it
    EXPECT_EQ(d.matched_draws, 2u);
    EXPECT_EQ(d.ready_draws, 2u);
    // Only the wider draw needed composing; the first was served by the single replacement.
    EXPECT_EQ(d.composition_builds, 1u);
}

TEST(ResidencyCrc, IsTheStandardCrcOfTheWordsLowByteFirst)
{
    // 524,288 words of two bytes each make up the 1 MiB.
    std::vector<uint16_t> vram(1024 * 512, 0);
    // CRC-32 of 1 MiB of zero bytes
    EXPECT_EQ(hd_residency_vram_crc(vram.data()), 0xA738EA1Cu);
}

} // namespace
