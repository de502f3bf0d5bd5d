// The installation check of a hash-named texture pack folder chosen by the
// player: finds the pack folder (the choice or one a few levels below it),
// matches it to the game by texture-pack.toml or the folder's name, opens
// it once and decodes every replacement image to check its name and scale.
// Changes nothing on disk and leaves the running session alone.
#pragma once
#include <stddef.h>

#include <string>
#include <vector>

// 1 with the absolute pack folder in out_folder when the pack is installed
// and usable, 0 otherwise; a one-line status for the player on every path.
extern "C" int gpu_hd_textures_validate_install(const char* folder, const char* game_id, char* out_folder,
                                                size_t out_folder_size, char* status, size_t status_size);

// Game ids compare on their letters and digits only, upper-cased.
std::string hd_texture_normalized_game_id(const char* id);

// The game_ids array of a texture-pack.toml text; false with the reader's
// message (UTF-8, syntax, a missing or non-string array).
bool hd_texture_pack_toml_game_ids(const std::string& text, const std::string& path_for_messages,
                                   std::vector<std::string>& ids, std::string& error);
