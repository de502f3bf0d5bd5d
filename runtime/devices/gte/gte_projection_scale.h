// The title's field-of-view factor: `[video] fov_scale` of game.toml, read
// on its own at start-up (independent of the main configuration parser) to
// scale the projection distance H of RTPS/RTPT.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// 0 < x <= 8; 1.0 when the key is absent. Never throws: any error (file,
// syntax, type, range) prints one line to standard error and gives 1.0.
double psx_projection_scale_load_config(const std::filesystem::path& path);
// The same rules for a document in memory; name stands for the file in the
// parser's messages.
double psx_projection_scale_from_text(std::string_view text, const std::string& name);
