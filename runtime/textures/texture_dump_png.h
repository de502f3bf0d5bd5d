// Writing one dumped texture as an RGBA PNG: under a unique temporary
// beside the target, then published under the target's name without ever
// replacing a file there, so a dump is never seen half-written and an
// existing file (an earlier dump, or one the pack author edited) is kept.
#pragma once
#include <stdint.h>

#include <filesystem>

namespace duck_texture {

// Writes the w x h RGBA picture (rows packed, top first) to target, making
// its folder. A target that exists already, or that another writer
// publishes first, is left as it is. Throws std::runtime_error with
// "cannot create texture dump directory: <reason>", "cannot create
// temporary texture dump PNG", "cannot write texture dump PNG" or "cannot
// publish texture dump PNG"; no temporary is left behind either way.
void write_dump_png(const std::filesystem::path& target, const uint8_t* rgba, uint32_t width, uint32_t height);

} // namespace duck_texture
