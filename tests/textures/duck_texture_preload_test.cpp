// Preloading within a cap shared by several threads.
#include <gtest/gtest.h>

#include <atomic>

#include "duck_scene.h"
#include "textures/duck_texture_preload.h"

namespace {

using psxtest::c16_name;
using psxtest::DuckScene;

TEST(DuckPreload, CapBetweenTwoImagesTakesExactlyOne)
{
    // Each 8 x 8 image decodes to 8 * 8 * 4 = 256 bytes, so one fits under the cap of 300 and a
    // second would need 512. With four threads either image may win, so only the totals are
    // checked.
    DuckScene s;
    for (int i = 0; i < 2; ++i)
        psxtest::write_image(s.root() / "replacements" / c16_name(i), 8, 8, (uint8_t)i);
    s.open();
    DuckTexturePreloadStats st;
    EXPECT_EQ(duck_texture_pack_preload(s.pack, 300, 4, &st), 0);
    EXPECT_EQ(st.candidates, 2u);
    EXPECT_EQ(st.preloaded, 1u);
    EXPECT_EQ(st.over_cap, 1u);
    EXPECT_EQ(st.failed, 0u);
    EXPECT_EQ(st.bytes, 256u);
    // the cap now below what is preloaded
    EXPECT_EQ(duck_texture_pack_preload(s.pack, 255, 4, &st), -1);
    // A refused call still fills the stats with what stayed preloaded.
    EXPECT_EQ(st.preloaded, 1u);
    EXPECT_EQ(duck_texture_pack_preload(nullptr, 0, 1, &st), -1);
}

TEST(DuckPreload, CompleteThenNothingIsReadAgain)
{
    DuckScene empty;
    DuckTexturePreloadStats st;
    // A pack with no candidates counts as complete, even with a cap of 0.
    EXPECT_EQ(duck_texture_pack_preload(empty.pack, 0, 4, &st), 1);
    EXPECT_EQ(st.candidates, 0u);

    DuckScene s;
    psxtest::write_image(s.root() / "replacements" / c16_name(0), 8, 8, 1);
    psxtest::write_image(s.root() / "replacements" / c16_name(1), 4, 4, 2);
    std::ofstream(s.root() / "replacements" / c16_name(2)) << "not an image";
    // the same name twice: ambiguous, never a candidate
    psxtest::write_image(s.root() / "replacements" / (c16_name(3).substr(0, c16_name(3).size() - 4) + ".webp"), 2, 2, 3);
    psxtest::write_image(s.root() / "replacements" / c16_name(3), 2, 2, 3);
    s.open();
    // an on-demand decode first: the preload replaces it
    ASSERT_EQ(s.decoded(2), 1);
    DuckTexturePackInfo info;
    duck_texture_pack_get_info(s.pack, &info);
    // Entries are numbered from 1, so entry 2 is the 4 x 4 image: 4 * 4 * 4 = 64 bytes.
    ASSERT_EQ(info.decoded_bytes, 64u);
    EXPECT_EQ(duck_texture_pack_preload(s.pack, 1 << 20, 4, &st), 0);
    EXPECT_EQ(st.candidates, 3u);
    EXPECT_EQ(st.preloaded, 2u);
    EXPECT_EQ(st.failed, 1u);
    // 256 + 64; the file that failed adds nothing.
    EXPECT_EQ(st.bytes, 320u);
    duck_texture_pack_get_info(s.pack, &info);
    EXPECT_EQ(info.decoded_bytes, 0u);

    // a second call loads only what is missing: the preloaded file may go
    std::filesystem::remove(s.root() / "replacements" / c16_name(0));
    std::filesystem::remove(s.root() / "replacements" / c16_name(2));
    psxtest::write_image(s.root() / "replacements" / c16_name(2), 2, 2, 5);
    // The failed entry is tried again without reopening the pack, and its new 2 x 2 image adds 16
    // bytes: 320 + 16 = 336. Reading entry 1 again would fail, as its file is gone.
    EXPECT_EQ(duck_texture_pack_preload(s.pack, 1 << 20, 4, &st), 1);
    EXPECT_EQ(st.preloaded, 3u);
    EXPECT_EQ(st.bytes, 336u);
    // preloaded images survive a budget of nothing
    duck_texture_pack_set_decode_budget(s.pack, 0);
    DuckTexturePixels px;
    EXPECT_EQ(duck_texture_pack_acquire_decoded(s.pack, 1, &px), 1);
    duck_texture_pixels_release(&px);
}

TEST(DuckPreload, ParallelLoopRunsEveryStepOnce)
{
    std::vector<std::atomic<int>> hits(500);
    const uint32_t errors = psx_texpreload::run(hits.size(), 4, [&](size_t i) {
        // Counted before the throw, so a failing step that was retried would show as 2.
        hits[i].fetch_add(1);
        if (i % 100 == 7)
            throw std::runtime_error("step failed");
    });
    // Steps 7, 107, 207, 307 and 407 throw; each is counted and the others still run.
    EXPECT_EQ(errors, 5u);
    for (size_t i = 0; i < hits.size(); ++i)
        ASSERT_EQ(hits[i].load(), 1) << i;
    EXPECT_EQ(psx_texpreload::run(0, 4, [](size_t) { FAIL(); }), 0u);
}

} // namespace
