// game.toml as a whole: path handling, parsing and the fixed order in which
// the tables are read, so that of several faults the earliest is reported.
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "config/config_toml.h"
#include "config/host_paths.h"

namespace KelvaniteV4 {

namespace fs = std::filesystem;

// Builds one GameConfig by normalising the path, parsing the file and passing the root table to a
// series of readers. A reader that throws ends the load, so no partly filled configuration is
// returned. Paths are set first because later readers resolve against cfg.project_root.
GameConfig load_game_config(const fs::path& path)
{
    const fs::path config_path = normalize_config_path(path);
    const std::string path_text = path_utf8(config_path);

    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link passes this test and fails
    // later, on opening. A failed status query has type none and is reported as not found.
    const fs::file_status st = fs::symlink_status(config_path, ec);
    if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::none)
        throw std::runtime_error(fmt::format("game config not found: {}", path_text));

    GameConfig cfg;
    cfg.config_path = config_path;
    cfg.project_root = find_project_root(config_path);

    const toml::value root = parse_toml_file(config_path);

    const toml::value* identity = toml_opt(root, "game");
    if (!identity)
        identity = toml_opt(root, "program");
    if (!identity)
        throw std::runtime_error(fmt::format("{}: missing [game] (or [program]) block", path_text));

    std::string exe_as_written;
    // Fills exe_as_written, which read_deduzoiler_table takes below, so these two cannot be
    // swapped.
    read_identity_table(*identity, path_text, cfg, exe_as_written);
    read_netplay_table(root, cfg);
    read_deduzoiler_table(root, path_text, exe_as_written, cfg);
    read_video_offer(root, cfg);
    read_codegen_lists(root, cfg);
    read_load_accel_table(root, path_text, cfg);
    read_widescreen_tables(root, path_text, cfg);
    cfg.runtime = parse_runtime_block(root, cfg.project_root);
    cfg.draw_distance_clamps = parse_draw_distance_clamps(root, config_path);
    reject_quality_table(root, path_text);
    cfg.mod_immediate_sites = parse_mod_immediate_sites(root, config_path);
    return cfg;
}

} // namespace KelvaniteV4
