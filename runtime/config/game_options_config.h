// game_options.toml: the list of guest RAM fields whose values persist
// across runs, and the name of the value file that holds them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace KelvaniteV4 {

struct GameOption {
    std::string name;
    uint32_t addr = 0;
    uint32_t size = 1; // 1 or 2 bytes
    uint32_t init_store_pc = 0;
    bool has_range = false;
    int64_t min = 0;
    int64_t max = 0;
};

// The [[option]] entries in file order; an empty, unreadable-status or
// missing path gives none. Throws on a malformed file.
std::vector<GameOption> load_game_options(const std::filesystem::path& path);

// "<id>.options" when the title id is one plain file-name component
// (letters, digits, '.', '_', '-'), else "game.options".
std::string game_options_value_file_name(const std::string& id);

} // namespace KelvaniteV4
