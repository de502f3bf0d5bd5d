// The post effects the title configures (anti-aliasing mode, bloom, the
// preset file), handed to the OpenGL renderer at start-up before its
// context exists, and where a configured preset file is found.
#pragma once
#include <stddef.h>

#include <filesystem>

// The preset file for a configured path: the path when it names a file,
// else the file of that name in assets/shaders beside the executable, else
// the path as given (its loading then says why). "" for an empty path.
void host_gl_post_preset_path(const std::filesystem::path& configured, char* out, size_t size);

// Anti-aliasing mode, bloom strength and preset path of the video settings,
// in this order, to the renderer.
void host_gl_post_apply(void);
