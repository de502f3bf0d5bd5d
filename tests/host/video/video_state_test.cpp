// The host's video settings record and its reset: every field back to the
// defaults start-up begins from.
#include <gtest/gtest.h>
#include <string.h>

#include <type_traits>

#include "host/video/video_state.h"

namespace {

static_assert(std::is_trivially_copyable_v<VideoState>, "the test dirties the record byte by byte");

TEST(VideoState, ResetReturnsEveryFieldToTheDefaults)
{
    const VideoState defaults{};
    memset(static_cast<void*>(&g_video), 0x5A, sizeof g_video);
    video_state_reset();
    const unsigned char* got = reinterpret_cast<const unsigned char*>(&g_video);
    const unsigned char* want = reinterpret_cast<const unsigned char*>(&defaults);
    for (size_t i = 0; i < sizeof g_video; ++i)
        ASSERT_EQ(got[i], want[i]) << "the byte at offset " << i << " of VideoState is not reset";
    // the defaults are not zero: a reset that only clears fails above
    EXPECT_EQ(g_video.scale, 1);
    EXPECT_EQ(g_video.aspect_num, 4);
    EXPECT_EQ(g_video.aspect_den, 3);
    EXPECT_EQ(g_video.ws_projection_mode, -1);
    EXPECT_EQ(g_video.title_look.scanline_percent, 50);
}

} // namespace
