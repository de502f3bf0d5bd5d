// The video settings record the frame reads, at its defaults.
#include "host/video/video_state.h"

extern "C" {
VideoState g_video;
}
