// The decode side of the worker: request answers and the queue limit, the
// least-recently-used cache that spares preloaded images, and pixels that
// outlive their cache record.
#include <gtest/gtest.h>

#include "duck_scene.h"
#include "textures/duck_texture_preload.h"

namespace {

using psxtest::c16_name;
using psxtest::DuckScene;

TEST(DuckWorker, QueueHoldsThirtyTwoRequests)
{
    std::vector<std::string> names;
    for (int i = 0; i < 34; ++i)
        names.push_back(c16_name(i));
    DuckScene s;
    for (const auto& n : names)
        std::ofstream(s.root() / "replacements" / n) << "x";
    s.open();
    duck_texture::Worker& w = s.pack->worker;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.stop = true; // a worker that takes nothing off the queue
    }
    EXPECT_EQ(duck_texture_pack_request_decode(s.pack, 0), -1);
    EXPECT_EQ(duck_texture_pack_request_decode(s.pack, 35), -1);
    for (uint64_t e = 1; e <= 32; ++e)
        ASSERT_EQ(duck_texture_pack_request_decode(s.pack, e), 0);
    EXPECT_EQ(duck_texture_pack_request_decode(s.pack, 5), 0); // queued once only
    EXPECT_EQ(duck_texture_pack_request_decode(s.pack, 33), 0);
    std::lock_guard<std::mutex> lock(w.mutex);
    EXPECT_EQ(w.decode_queue.size(), 32u);
    EXPECT_EQ(w.cache.count(33), 0u);
    w.decode_queue.pop_front(); // as the worker takes one
    w.mutex.unlock();
    EXPECT_EQ(duck_texture_pack_request_decode(s.pack, 33), 0);
    w.mutex.lock();
    EXPECT_EQ(w.cache.count(33), 1u);
}

TEST(DuckWorker, LeastRecentlyUsedGoesFirstPreloadedStays)
{
    DuckScene s;
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < 3; ++i)
        pictures.push_back(psxtest::write_image(s.root() / "replacements" / c16_name(i), 8, 8, (uint8_t)i));
    s.open();
    DuckTexturePreloadStats st;
    ASSERT_EQ(duck_texture_pack_preload(s.pack, 256, 1, &st), 0);
    ASSERT_EQ(st.preloaded, 1u); // one thread: the first entry, in order
    ASSERT_EQ(s.decoded(2), 1);
    ASSERT_EQ(s.decoded(3), 1);
    DuckTexturePixels held;
    ASSERT_EQ(duck_texture_pack_acquire_decoded(s.pack, 2, &held), 1); // 2 is now the newer
    duck_texture_pack_set_decode_budget(s.pack, 256);
    DuckTexturePixels px;
    EXPECT_EQ(duck_texture_pack_acquire_decoded(s.pack, 3, &px), 0);
    EXPECT_EQ(duck_texture_pack_acquire_decoded(s.pack, 2, &px), 1);
    duck_texture_pixels_release(&px);
    EXPECT_EQ(px.handle, nullptr);

    duck_texture_pack_set_decode_budget(s.pack, 0);
    EXPECT_EQ(duck_texture_pack_acquire_decoded(s.pack, 2, &px), 0);
    ASSERT_EQ(duck_texture_pack_acquire_decoded(s.pack, 1, &px), 1);
    EXPECT_EQ(std::vector<uint8_t>(px.rgba, px.rgba + 256), pictures[0]);
    duck_texture_pixels_release(&px);
    // evicted, yet the pixels handed out before are still there
    ASSERT_EQ(held.width, 8u);
    ASSERT_EQ(held.stride, 32u);
    EXPECT_EQ(std::vector<uint8_t>(held.rgba, held.rgba + 256), pictures[1]);
    duck_texture_pixels_release(&held);
    DuckTexturePackInfo info;
    duck_texture_pack_get_info(s.pack, &info);
    EXPECT_EQ(info.images_evicted, 2u);
    EXPECT_EQ(info.decoded_bytes, 0u);
    EXPECT_EQ(info.images_decoded, 3u);
}

TEST(DuckWorker, UndecodableAndDisabled)
{
    DuckScene s("", {c16_name(0)}); // a file that is no image
    EXPECT_EQ(s.decoded(1), -1);
    DuckTexturePixels px;
    EXPECT_EQ(duck_texture_pack_acquire_decoded(s.pack, 1, &px), -1);
    EXPECT_EQ(duck_texture_pack_acquire_decoded(s.pack, 1, nullptr), -1);

    DuckScene off("MaxReplacementCacheVRAMUsage: 0\n", {c16_name(0)});
    EXPECT_EQ(duck_texture_pack_request_decode(off.pack, 1), -1);
}

} // namespace
