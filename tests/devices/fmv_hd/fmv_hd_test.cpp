// HD movie-frame replacement on packs the tests write: a frame the motion
// decoder produced is replaced by the pack's PNG, and JPEG frames, the
// signature window, tracking and search limits, disc-sector gating,
// sub-frames, fallbacks, the switches and the decoder threads behave as
// the pack format promises.
#include <dirent.h>

#include <fstream>
#include <sstream>

#include "support/switches.h"
#include "fmv_hd_test_support.h"
#include "../mdec/mdec_test_support.h"

namespace {

using namespace fmv_test;

// A 64 x 32 picture decoded by the motion decoder: 4 x 2 grey macroblocks,
// each four DC-only luminance blocks of DC level e (Y = e / 16, rounded)
// over neutral chroma.
Picture decoded_picture(const std::vector<int>& dc)
{
    using namespace mdec_test;
    // The decoder needs its tables before it can decode a picture, so they are sent first.
    mdec_init();
    send(table_uploads());
    std::vector<uint16_t> h;
    for (int e : dc) {
        // The two chroma blocks come before the four luminance blocks of a macroblock; a DC of 0
        // leaves them neutral, and the result is grey.
        for (int c = 0; c < 2; ++c) h.insert(h.end(), {0x0000, kEnd});
        // The mask keeps the signed level in the low ten bits: -480 becomes 0x220. Without it the
        // sign bits would spill into the upper six bits of the halfword.
        for (int y = 0; y < 4; ++y) h.insert(h.end(), {(uint16_t)(e & 0x3FF), kEnd});
    }
    const std::vector<uint32_t> w = words_of(h);
    // The command word carries the number of data words, so the whole picture has to be packed
    // before it is sent.
    mdec_write(kData, kDecode | kDepth24 | (uint32_t)w.size());
    send(w);
    const std::vector<uint8_t> rgb = drain();
    // 768 is 16 x 16 pixels of three bytes; eight macroblocks give 6144 bytes.
    EXPECT_EQ(rgb.size(), dc.size() * 768);
    Picture p;
    p.width = 64;
    p.height = 32;
    p.px.resize(64 * 32);
    for (size_t mb = 0; mb < dc.size(); ++mb)
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) {
                const uint8_t* s = &rgb[mb * 768 + i * 48 + j * 3];
                // The output holds one complete macroblock after another, while the picture is
                // stored by rows. Macroblock 5 lands with its top left corner at (16, 16).
                const int x = (int)(mb % 4) * 16 + j, y = (int)(mb / 4) * 16 + i;
                p.px[(size_t)y * 64 + x] = (uint32_t)s[0] << 16 | s[1] << 8 | s[2];
            }
    return p;
}

// For JPEG frames, whose lossy coding rules out an exact comparison. The frame must hold at least
// as many bytes as `rgba`, so callers check its size first.
double mean_abs_diff(const FmvHdFrame& f, const std::vector<uint8_t>& rgba)
{
    double sum = 0;
    for (size_t i = 0; i < rgba.size(); ++i) sum += std::abs((int)f.pixels[i] - (int)rgba[i]);
    return sum / (double)rgba.size();
}

// The index of a two-frame movie whose source frames are a then b, at
// sectors 100 and 110.
Index two_frame_index(const Picture& a, const Picture& b)
{
    Index ix;
    ix.frames = 2;
    // Sectors 100 to 109 belong to the first frame, and the second takes over at 110.
    ix.lba = {100, 110};
    ix.lba_first = 100;
    ix.lba_last = 200;
    // One luma value per macroblock, eight bytes per frame, with the frames' signatures stored one
    // after the other.
    ix.signatures = a.cell_lumas(4, 2);
    const std::vector<uint8_t> sb = b.cell_lumas(4, 2);
    ix.signatures.insert(ix.signatures.end(), sb.begin(), sb.end());
    return ix;
}

TEST_F(FmvHdTest, PackFrameReplacesADecodedFrame)
{
    const Picture a = decoded_picture({-480, -320, -160, 0, 160, 320, 480, 96});
    // Each level is the negative of its counterpart in `a`, so the two signatures lie far apart
    // and cannot be confused.
    const Picture b = decoded_picture({480, 320, 160, 0, -160, -320, -480, -96});
    add_movie("opening", two_frame_index(a, b));
    write_text(root() / "liste.txt", "# movies of this pack\nopening\n");
    const std::vector<uint8_t> hd0 = pattern(128, 64, 1), hd1 = pattern(128, 64, 2);
    write_png(frame("opening", 0, "png"), 128, 64, hd0);
    write_jpg(frame("opening", 1, "jpg"), 128, 64, hd1);

    FmvHdTimeline tl = timeline(1000, 1);
    tl.stream_lba = 100;
    // 105 lies between the two table entries 100 and 110, which selects the first source frame.
    tl.delivered_lba = 105;
    FmvHdFrame f{};
    ASSERT_EQ(present_until_ready(a, tl, &f), 1);
    ASSERT_EQ(f.width, 128);
    ASSERT_EQ(f.height, 64);
    EXPECT_EQ(memcmp(f.pixels, hd0.data(), hd0.size()), 0) << "the PNG's pixels";
    const uint64_t serial = f.serial;
    // The image is already decoded, so this single call must succeed without waiting.
    ASSERT_EQ(gpu_fmv_hd_lookup(a.px.data(), a.width, a.height, 0, &tl, &f), 1);
    EXPECT_EQ(f.serial, serial) << "the same frame again keeps its serial";

    // One sixtieth of a second at the console's 33,868,800 Hz clock.
    tl.guest_cycle += 564480;
    tl.presented_frames += 1;
    tl.decode_serial = 2;
    tl.delivered_lba = 112;
    // Until the JPEG is decoded, the first frame may stand in and the lookup also returns 1.
    // Waiting for a new serial makes sure the pixels compared below are those of the second frame.
    ASSERT_EQ(present_until(b, tl, &f, [serial](const FmvHdFrame& g) { return g.serial != serial; }), 1);
    ASSERT_EQ(f.width, 128);
    EXPECT_LT(mean_abs_diff(f, hd1), 4.0) << "the JPEG of the next source frame";

    // The miss counter starts at 9, so reading 0 proves that the call wrote it. Queries can exceed
    // frames, because a lookup made while the image is still decoding counts as a query without
    // showing a frame.
    uint64_t frames = 0, queries = 0, misses = 9;
    gpu_fmv_hd_stats(&frames, &queries, &misses);
    EXPECT_GE(frames, 3u);
    EXPECT_GE(queries, frames);
    EXPECT_EQ(misses, 0u);
    const std::string json = debug_json();
    EXPECT_NE(json.find("\"enabled\":1,\"movies\":1"), std::string::npos) << json;
    // The distance is exactly 0 because the index was built from the same decoded pictures that
    // are looked up.
    EXPECT_NE(json.find("\"last_src\":[64,32],\"last_best_dist\":0,\"last_best_frame\":1,\"cur_src\":1"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"delivered_lba\":112,\"decode_serial\":2"), std::string::npos) << json;

    // after a shut-down the next lookup loads the packs again
    gpu_fmv_hd_shutdown();
    EXPECT_NE(debug_json().find("\"init\":0,\"enabled\":0"), std::string::npos);
    // Back to a sector of the first frame; with 112 the second one would be wanted.
    tl.delivered_lba = 105;
    ASSERT_EQ(present_until_ready(a, tl, &f), 1);
    EXPECT_EQ(memcmp(f.pixels, hd0.data(), hd0.size()), 0);
}

// A frame file that is not the image its name says (a 16-bit binary PGM
// saved as a JPEG, which the image library would overrun its buffer on)
// never reaches the decoder: it is skipped with one warning naming it, and
// the next frame of the movie still shows.
TEST_F(FmvHdTest, AFrameThatIsNotItsImageKindIsSkippedWithAWarning)
{
    const Picture a = decoded_picture({-480, -320, -160, 0, 160, 320, 480, 96});
    const Picture b = decoded_picture({480, 320, 160, 0, -160, -320, -480, -96});
    add_movie("opening", two_frame_index(a, b));
    write_text(root() / "liste.txt", "opening\n");
    std::string pgm = "P5 1000 1000 65535\n";
    // 1000 x 1000 samples of two bytes make 2000000, so the PGM is complete and only its kind is
    // wrong.
    pgm.resize(pgm.size() + 2000000, '\0');
    write_text(frame("opening", 0, "jpg"), pgm);
    const std::vector<uint8_t> hd1 = pattern(128, 64, 2);
    write_png(frame("opening", 1, "png"), 128, 64, hd1);

    // Capture has to begin before the first lookup, since that is what sets the loading and
    // decoding in motion.
    testing::internal::CaptureStderr();
    FmvHdTimeline tl = timeline(1000, 1);
    tl.stream_lba = 100;
    tl.delivered_lba = 105;
    FmvHdFrame f{};
    // Forty rounds of 5 ms leave the decoder threads about 200 ms to pick up the file; a single
    // lookup could return 0 merely because nothing had been decoded yet.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(gpu_fmv_hd_lookup(a.px.data(), a.width, a.height, 0, &tl, &f), 0) << "the PGM is never shown";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tl.guest_cycle += 564480;
    tl.presented_frames += 1;
    tl.decode_serial = 2;
    tl.delivered_lba = 112;
    const int next = present_until_ready(b, tl, &f, 128);
    // Standard error is released before the assertion, so an early return cannot leave it
    // captured.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(next, 1) << log;
    EXPECT_EQ(memcmp(f.pixels, hd1.data(), hd1.size()), 0);
    const std::string line = "kelvanite: HD movie frame " + frame("opening", 0, "jpg").string() +
                             " skipped: not a JPEG file (no start-of-image marker)";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The first and the last occurrence coincide, so the warning appears once although the frame
    // was asked for many times.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "one warning";
}

TEST_F(FmvHdTest, FeatureStaysOffWithoutAUsablePack)
{
    const Picture pic = Picture::of_cells(4, 2, 16, 16, {10, 20, 30, 40, 50, 60, 70, 80});
    Index ix;
    ix.signatures = pic.cell_lumas(4, 2);
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to plain function pointers; they reach the
        // pack directory through the fixture they are given.
        void (*prepare)(FmvHdTest&, const Index&);
    };
    const Case cases[] = {
        {"no pack root", [](FmvHdTest&, const Index&) {}},
        {"only comments", [](FmvHdTest& t, const Index& i) {
             t.add_movie("m", i);
             write_text(t.root() / "liste.txt", "#m\n# also m\n");
         }},
        {"only names with separators", [](FmvHdTest& t, const Index& i) {
             // The movie exists and is valid, so only the form of the listed names keeps it from
             // loading.
             t.add_movie("m", i);
             write_text(t.root() / "liste.txt", "./m\nfmv_hd/m\n..\n");
         }},
        {"an index that breaks a rule", [](FmvHdTest& t, const Index& i) {
             // Works on a copy, because the valid index is shared by the other cases.
             Index bad = i;
             bad.sig_w = 0;
             t.add_movie("m", bad);
             write_text(t.root() / "liste.txt", "m\n");
         }},
        {"an empty list", [](FmvHdTest& t, const Index&) { write_text(t.root() / "liste.txt", ""); }},
        {"switched off", [](FmvHdTest& t, const Index& i) {
             t.add_movie("m", i);
             write_text(t.root() / "liste.txt", "m\n");
             // The pack is complete here; the switch alone turns the feature off.
             psxtest::set_switch("PSX_FMV_HD_DIR", "0");
         }},
    };
    for (const Case& c : cases) {
        // gtest calls SetUp once for the whole test, so it is called again here to begin each case
        // anew. Removing the root then clears the files of the previous case, and leaves the first
        // case without any root.
        SetUp();
        std::filesystem::remove_all(root());
        c.prepare(*this, ix);
        const FmvHdTimeline tl = timeline();
        FmvHdFrame f{};
        EXPECT_EQ(gpu_fmv_hd_lookup(pic.px.data(), pic.width, pic.height, 0, &tl, &f), 0) << c.name;
        // Starts at 7 so that a 0 shows the call stored a value.
        uint64_t queries = 7;
        gpu_fmv_hd_stats(nullptr, &queries, nullptr);
        EXPECT_EQ(queries, 0u) << c.name << ": nothing is counted";
        EXPECT_NE(debug_json().find("\"init\":1,\"enabled\":0,\"movies\":0"), std::string::npos) << c.name;
    }
}

TEST_F(FmvHdTest, BadLookupArgumentsCountNothing)
{
    const Picture pic = Picture::of_cells(4, 2, 16, 16, {10, 20, 30, 40, 50, 60, 70, 80});
    Index ix;
    ix.signatures = pic.cell_lumas(4, 2);
    add_movie("m", ix);
    write_text(root() / "liste.txt", "m\n");
    const FmvHdTimeline tl = timeline();
    FmvHdFrame f{};
    // A valid pack is in place, so the arguments are the only reason for failure. The calls pass,
    // in turn, a null picture, a null result, a width of 0 and a height of 16385.
    EXPECT_EQ(gpu_fmv_hd_lookup(nullptr, 64, 32, 0, &tl, &f), 0);
    EXPECT_EQ(gpu_fmv_hd_lookup(pic.px.data(), 64, 32, 0, &tl, nullptr), 0);
    EXPECT_EQ(gpu_fmv_hd_lookup(pic.px.data(), 0, 32, 0, &tl, &f), 0);
    EXPECT_EQ(gpu_fmv_hd_lookup(pic.px.data(), 64, 16385, 0, &tl, &f), 0);
    uint64_t queries = 7;
    gpu_fmv_hd_stats(nullptr, &queries, nullptr);
    EXPECT_EQ(queries, 0u);
}

TEST_F(FmvHdTest, SixteenMoviesAtMost)
{
    std::string list;
    for (int i = 0; i < 17; ++i) {
        Index ix;
        // Flat signatures ten levels apart: 0 for the first movie and 160 for the 17th.
        ix.signatures.assign(8, (uint8_t)(i * 10));
        add_movie("movie" + std::to_string(i), ix);
        list += "movie" + std::to_string(i) + "\n";
    }
    write_text(root() / "liste.txt", list);
    // Equals the 17th movie exactly. The nearest loaded one has level 150, and a distance of 10 is
    // more than a fresh search accepts.
    const Picture pic = Picture::of_cells(4, 2, 16, 16, std::vector<uint8_t>(8, 160));
    write_png(frame("movie16", 0, "png"), 8, 8, pattern(8, 8, 3));
    const FmvHdTimeline tl = timeline();
    FmvHdFrame f{};
    EXPECT_EQ(gpu_fmv_hd_lookup(pic.px.data(), pic.width, pic.height, 0, &tl, &f), 0);
    EXPECT_NE(debug_json().find("\"movies\":16"), std::string::npos) << debug_json();
    uint64_t misses = 0;
    gpu_fmv_hd_stats(nullptr, nullptr, &misses);
    EXPECT_EQ(misses, 1u) << "the 17th movie, which would match, was not loaded";
}

TEST_F(FmvHdTest, LegacyIndexesNeedTheirSwitch)
{
    const Picture pic = Picture::of_cells(4, 2, 16, 16, {90, 80, 70, 60, 50, 40, 30, 20});
    Index ix;
    ix.legacy = true;
    ix.signatures = pic.cell_lumas(4, 2);
    add_movie("old", ix);
    write_text(root() / "liste.txt", "old\n");
    write_png(frame("old", 0, "png"), 16, 8, pattern(16, 8, 4));
    FmvHdTimeline tl = timeline();
    tl.stream_lba = 999999; // no sector gating for legacy movies
    tl.delivered_lba = -1;
    FmvHdFrame f{};
    EXPECT_EQ(gpu_fmv_hd_lookup(pic.px.data(), pic.width, pic.height, 0, &tl, &f), 0);
    EXPECT_NE(debug_json().find("\"enabled\":0"), std::string::npos);

    // The refusal of the first lookup is remembered, so the new switch only counts after a
    // shut-down makes the next lookup load the packs again.
    gpu_fmv_hd_shutdown();
    psxtest::set_switch("PSX_FMV_HD_LEGACY", "1");
    ASSERT_EQ(present_until_ready(pic, tl, &f), 1);
    EXPECT_EQ(f.width, 16);
}

TEST_F(FmvHdTest, VersionThreeMoviesFollowTheDiscSectors)
{
    // two source frames with the same signature: only the sectors tell them apart
    const Picture pic = Picture::of_cells(4, 2, 16, 16, {15, 25, 35, 45, 55, 65, 75, 85});
    Index ix;
    ix.frames = 2;
    ix.signatures = pic.cell_lumas(4, 2);
    ix.signatures.insert(ix.signatures.end(), ix.signatures.begin(), ix.signatures.end());
    ix.lba = {500, 520};
    ix.lba_first = 500;
    ix.lba_last = 600;
    add_movie("v3", ix);
    write_text(root() / "liste.txt", "v3\n");
    // The images differ in width, which is how the loop below tells which source frame was shown.
    write_png(frame("v3", 0, "png"), 8, 8, pattern(8, 8, 5));
    write_png(frame("v3", 1, "png"), 16, 16, pattern(16, 16, 6));
    struct Case {
        const char* name;
        int32_t stream, delivered;
        int width; // 0: no match
    };
    // The second frame starts exactly at its table entry: 519 still gives the first and 520 the
    // second. Stream sector 601 lies just past the movie's last sector, 600. The refusals come
    // after successful cases, so a movie already being tracked has to obey the sectors too.
    const Case cases[] = {
        {"first frame's sectors", 500, 519, 8},
        {"second frame's sectors", 500, 520, 16},
        {"past the last frame still the last", 500, 700, 16},
        {"before the first frame", 500, 499, 0},
        {"another stream", 601, 520, 0},
    };
    uint64_t cycle = 0;
    for (const Case& c : cases) {
        // The clock moves on for each case, because a step backwards would end tracking and blur
        // what is being tested.
        FmvHdTimeline tl = timeline(cycle += 564480, 1);
        tl.stream_lba = c.stream;
        tl.delivered_lba = c.delivered;
        FmvHdFrame f{};
        if (c.width) {
            ASSERT_EQ(present_until_ready(pic, tl, &f, c.width), 1) << c.name;
            EXPECT_EQ(f.width, c.width) << c.name;
        } else {
            EXPECT_EQ(gpu_fmv_hd_lookup(pic.px.data(), pic.width, pic.height, 0, &tl, &f), 0) << c.name;
        }
    }
}

TEST_F(FmvHdTest, TrackingAcceptsWhatAFreshSearchRefuses)
{
    const std::vector<uint8_t> levels = {100, 110, 120, 130, 140, 150, 160, 170};
    std::vector<uint8_t> brighter = levels;
    // Each of the eight cells rises by 10, so the average distance is 10 as well; the highest
    // level becomes 180 and does not wrap.
    for (uint8_t& v : brighter) v += 10;
    const Picture exact = Picture::of_cells(4, 2, 16, 16, levels);
    const Picture off10 = Picture::of_cells(4, 2, 16, 16, brighter);
    Index ix;
    ix.signatures = exact.cell_lumas(4, 2);
    one_movie(ix, 7);

    FmvHdTimeline tl = timeline(564480, 1);
    FmvHdFrame f{};
    EXPECT_EQ(gpu_fmv_hd_lookup(off10.px.data(), 64, 32, 0, &tl, &f), 0) << "distance 10 is above the search limit";
    // Only an exact picture can start tracking here; from then on the wider tracking limit
    // applies.
    ASSERT_EQ(present_until_ready(exact, tl, &f), 1);
    tl.guest_cycle += 564480;
    tl.presented_frames += 1;
    EXPECT_EQ(gpu_fmv_hd_lookup(off10.px.data(), 64, 32, 0, &tl, &f), 1) << "but within the tracking limit";
    EXPECT_NE(debug_json().find("\"last_best_dist\":10"), std::string::npos) << debug_json();

    // a save-state load between two presents: the next one searches afresh
    tl.epoch += 1;
    // The clock advances as usual, so the changed epoch is the only thing that can end tracking.
    // The refusal counts as a miss, and an exact match is needed before tracking resumes.
    tl.guest_cycle += 564480;
    EXPECT_EQ(gpu_fmv_hd_lookup(off10.px.data(), 64, 32, 0, &tl, &f), 0);
    ASSERT_EQ(present_until_ready(exact, tl, &f), 1);
    // so does a clock that went backwards, and an explicit reset
    tl.guest_cycle -= 1;
    EXPECT_EQ(gpu_fmv_hd_lookup(off10.px.data(), 64, 32, 0, &tl, &f), 0);
    ASSERT_EQ(present_until_ready(exact, tl, &f), 1);
    gpu_fmv_hd_reset_tracking();
    EXPECT_EQ(gpu_fmv_hd_lookup(off10.px.data(), 64, 32, 0, &tl, &f), 0);
    uint64_t misses = 0;
    gpu_fmv_hd_stats(nullptr, nullptr, &misses);
    // One miss from the first search and one after each of the three events that ended tracking;
    // the exact matches and the tracked lookup add none.
    EXPECT_EQ(misses, 4u);
}

TEST_F(FmvHdTest, SignatureWindowAndVerticalOffset)
{
    // a 128 x 64 picture whose middle 64 x 32 holds the cells; the rest is
    // noise. The window is given in reference units of 256 x 128.
    const std::vector<uint8_t> levels = {30, 200, 60, 170, 90, 140, 120, 110};
    auto picture = [&levels](int shift) {
        Picture p;
        p.width = 128;
        p.height = 64;
        p.px.resize(128 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                const int cy = y - 16 - shift, cx = x - 32;
                // Position-dependent noise outside the cells, so a window that is off by some
                // pixels picks up wrong averages.
                uint32_t g = (uint32_t)((x * 37 + y * 91) & 0xFF);
                if (cy >= 0 && cy < 32 && cx >= 0 && cx < 64) g = levels[(size_t)(cy / 16) * 4 + cx / 16];
                p.px[(size_t)y * 128 + x] = g << 16 | g << 8 | g;
            }
        return p;
    };
    Index ix;
    ix.ref_w = 256;
    ix.ref_h = 128;
    // The reference is twice the picture's size, so 128 x 64 units cover 64 x 32 pixels. Centring
    // gives (256 - 128) / 2 = 64 units or 32 pixels from the left, and 32 units or 16 pixels from
    // the top, which is where the lambda puts the cells.
    ix.crop_w = 128;
    ix.crop_h = 64;
    ix.crop_x = -1; // centred
    ix.crop_y = -1;
    ix.signatures = levels;
    one_movie(ix, 8);
    FmvHdTimeline tl = timeline(564480, 1);
    FmvHdFrame f{};
    ASSERT_EQ(present_until_ready(picture(0), tl, &f), 1);
    EXPECT_NE(debug_json().find("\"dy\":0"), std::string::npos);
    // the movie moved down 4 picture rows = 8 reference rows: found at offset 8
    gpu_fmv_hd_reset_tracking();
    // The reset drops the tracking but not the decoded image, so the next lookup can succeed at
    // once. It must find the new offset by a fresh search.
    tl.guest_cycle += 564480;
    ASSERT_EQ(gpu_fmv_hd_lookup(picture(4).px.data(), 128, 64, 0, &tl, &f), 1);
    EXPECT_NE(debug_json().find("\"last_best_dist\":0,\"last_best_frame\":0,\"cur_src\":0,\"dy\":8"),
              std::string::npos)
        << debug_json();
    // a wider row than the active picture: only the active width counts
    Picture wide;
    wide.width = 160;
    wide.height = 64;
    const Picture p0 = picture(0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 160; ++x) wide.px.push_back(x < 128 ? p0.px[(size_t)y * 128 + x] : 0xFFFFFFu);
    gpu_fmv_hd_reset_tracking();
    tl.guest_cycle += 564480;
    EXPECT_EQ(gpu_fmv_hd_lookup(wide.px.data(), 160, 64, 128, &tl, &f), 1);
}

TEST_F(FmvHdTest, CentredWholeHeightWindowMatches)
{
    // no crop height (whole picture) with a centred top: the window is the
    // whole picture, not one that starts half-way down
    const Picture pic = Picture::of_cells(4, 2, 16, 16, {12, 34, 56, 78, 98, 76, 54, 32});
    Index ix;
    ix.crop_y = -1;
    ix.crop_x = -1;
    ix.signatures = pic.cell_lumas(4, 2);
    one_movie(ix, 9);
    FmvHdFrame f{};
    EXPECT_EQ(present_until_ready(pic, timeline(), &f), 1);
}

TEST_F(FmvHdTest, SubFramesFollowGuestTime)
{
    const Picture pic = Picture::of_cells(4, 2, 16, 16, {5, 55, 105, 155, 205, 155, 105, 55});
    Index ix;
    ix.hd_per_frame = 2;
    ix.rate_num = 15;
    ix.rate_den = 1;
    ix.signatures = pic.cell_lumas(4, 2);
    one_movie(ix, 10);
    // Images are numbered by HD frame, so number 1 is the second half of source frame 0. Its width
    // of 12 sets it apart from the first image, which is 8 wide.
    write_png(frame("m", 1, "png"), 12, 8, pattern(12, 8, 11));
    const uint64_t t0 = 10000000;
    FmvHdFrame f{};
    ASSERT_EQ(present_until_ready(pic, timeline(t0), &f, 8), 1);
    EXPECT_EQ(f.width, 8);
    // 1/30 s (15 source frames a second, two HD frames each) less one cycle
    const FmvHdTimeline almost = timeline(t0 + 1128959);
    ASSERT_EQ(gpu_fmv_hd_lookup(pic.px.data(), 64, 32, 0, &almost, &f), 1);
    EXPECT_EQ(f.width, 8);
    ASSERT_EQ(present_until_ready(pic, timeline(t0 + 1128960), &f, 12), 1);
    EXPECT_EQ(f.width, 12);
    // a new decode restarts the source frame's clock
    ASSERT_EQ(present_until_ready(pic, timeline(t0 + 1128961, 2), &f, 8), 1);
    EXPECT_EQ(f.width, 8);
}

TEST_F(FmvHdTest, EarlierReadyFramesStandInAndMissingOnesCountNoMiss)
{
    const Picture first = Picture::of_cells(4, 2, 16, 16, std::vector<uint8_t>(8, 40));
    const Picture second = Picture::of_cells(4, 2, 16, 16, std::vector<uint8_t>(8, 200));
    Index ix;
    ix.frames = 2;
    ix.signatures = first.cell_lumas(4, 2);
    const std::vector<uint8_t> s2 = second.cell_lumas(4, 2);
    ix.signatures.insert(ix.signatures.end(), s2.begin(), s2.end());
    ix.lba = {0, 1};
    one_movie(ix, 12);
    write_text(frame("m", 1, "jpg"), ""); // an empty JPEG fails its frame; no PNG fallback

    // the wanted frame never decodes and nothing earlier is in the ring
    FmvHdTimeline tl = timeline(564480);
    tl.delivered_lba = 1;
    FmvHdFrame f{};
    // About 200 ms of retries give the decoders time to try the empty file, so the result is a
    // real failure and not just a slow start.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(gpu_fmv_hd_lookup(second.px.data(), 64, 32, 0, &tl, &f), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    uint64_t misses = 9;
    gpu_fmv_hd_stats(nullptr, nullptr, &misses);
    EXPECT_EQ(misses, 0u) << "the match stands; the console's picture is shown";

    // once frame 0 was shown it stands in for the undecodable frame 1
    tl.delivered_lba = 0;
    tl.guest_cycle += 564480;
    // Showing the first frame puts its image in the ring, where it can stand in later.
    ASSERT_EQ(present_until_ready(first, tl, &f), 1);
    tl.delivered_lba = 1;
    tl.guest_cycle += 564480;
    ASSERT_EQ(gpu_fmv_hd_lookup(second.px.data(), 64, 32, 0, &tl, &f), 1);
    // The width is that of the first frame's image, while the debug text names source frame 1: the
    // match moves on even though an older image is displayed.
    EXPECT_EQ(f.width, 8);
    EXPECT_NE(debug_json().find("\"cur_src\":1"), std::string::npos);
}

// Thread names and nice values of this process, from /proc.
std::vector<std::pair<std::string, int>> threads()
{
    std::vector<std::pair<std::string, int>> out;
    DIR* d = opendir("/proc/self/task");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        // Skips "." and ".."; the other entries are thread numbers.
        if (e->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(base + "/comm"), stat(base + "/stat");
        std::string name, line;
        std::getline(comm, name);
        std::getline(stat, line);
        // fields after the parenthesised name: state is field 3, nice field 19
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        int nice = 0;
        for (int i = 3; i <= 19 && rest >> field; ++i)
            if (i == 19) nice = std::stoi(field);
        out.emplace_back(name, nice);
    }
    closedir(d);
    return out;
}

TEST_F(FmvHdTest, DecodersRunBelowNormalPriority)
{
    const Picture pic = Picture::of_cells(4, 2, 16, 16, std::vector<uint8_t>(8, 77));
    Index ix;
    ix.signatures = pic.cell_lumas(4, 2);
    one_movie(ix, 13);
    FmvHdFrame f{};
    ASSERT_EQ(present_until_ready(pic, timeline(), &f), 1);
    // each decoder names itself when it starts running
    int decoders = 0, main_nice = 0;
    // A ready frame proves that one decoder ran, not that all six have named themselves, so the
    // count is repeated for up to about five seconds. It starts from zero on each pass because the
    // list is read afresh.
    for (int i = 0; i < 1000 && decoders < 6; ++i) {
        if (i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        decoders = 0;
        for (const auto& [name, nice] : threads()) {
            if (name == "psx-fmv-hd") ++decoders;
            else main_nice = nice;
        }
    }
    EXPECT_EQ(decoders, 6);
    // 19 is the highest nice value Linux allows. If the process already runs there, a decoder
    // cannot go lower in priority and the comparison is left out.
    for (const auto& [name, nice] : threads())
        if (name == "psx-fmv-hd" && main_nice < 19) EXPECT_GT(nice, main_nice);
    gpu_fmv_hd_shutdown();
    decoders = 0;
    // No waiting here: the threads have to be gone by the time the shut-down returns.
    for (const auto& t : threads()) decoders += t.first == "psx-fmv-hd";
    EXPECT_EQ(decoders, 0) << "shut-down joins them";
}

} // namespace
