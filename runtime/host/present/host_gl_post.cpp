// Start-up's post-effect settings for the OpenGL renderer (see
// host_gl_post.h).
#include "host/present/host_gl_post.h"

#include <stdio.h>

#include <system_error>

#include "gpu/gl_post.h"
#include "gpu/gl_present.h"
#include "host/video/video_state.h"
#include "platform/psx_paths.h"

// Resolves a configured preset path into a caller's buffer and passes the video settings to the
// renderer. The result is cut to the buffer's size and stays terminated.
void host_gl_post_preset_path(const std::filesystem::path& configured, char* out, size_t size)
{
    if (!out || !size) return;
    out[0] = '\0';
    if (configured.empty()) return;
    std::error_code ec;
    std::filesystem::path p = configured;
    // The error_code overload reports a failed lookup as false instead of throwing. The fallback
    // keeps only the file name, dropping the configured folders.
    if (!std::filesystem::is_regular_file(p, ec) && !psx_exe_dir().empty()) {
        const std::filesystem::path user =
            std::filesystem::path(psx_exe_dir()) / "assets" / "shaders" / configured.filename();
        if (std::filesystem::is_regular_file(user, ec)) p = user;
    }
    snprintf(out, size, "%s", p.string().c_str());
}

void host_gl_post_apply(void)
{
    gl_renderer_set_post_aa(g_video.post_aa);
    gl_renderer_set_bloom(g_video.bloom);
    gl_renderer_set_post_shader(g_video.post_shader);
}
