// The video settings record the frame reads, at its defaults, and its
// reset.
#include "host/video/video_state.h"

extern "C" {
VideoState g_video;

void video_state_reset(void) { g_video = VideoState{}; }
}
