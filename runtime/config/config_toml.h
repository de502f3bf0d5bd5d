// Internal to the configuration readers: TOML file parsing with the path in
// syntax errors, the value readers every table shares (hex values and lists,
// numbers, lower-casing) and the table-scoped readers of the widescreen
// tables. Wrong TOML types surface as the TOML library's own errors.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <toml.hpp>

#include "config/game_config.h"

namespace KelvaniteV4 {

// `path` as given when absolute (host_path_is_absolute), else made absolute
// against the current folder.
std::filesystem::path normalize_config_path(const std::filesystem::path& path);

// Parses a whole TOML file (comments discarded). A syntax error, invalid
// UTF-8 included, is re-thrown as "TOML syntax error in <path>: <message>";
// an unopenable file (a folder included) is the library's open error.
toml::value parse_toml_file(const std::filesystem::path& path);

// The steps of parse_toml_file, for readers with their own error policy.
// The whole file as bytes; false when it cannot be opened or read.
bool read_toml_bytes(const std::filesystem::path& path, std::string& text);
// Where `text` stops being UTF-8 ("invalid UTF-8 byte 0xFF at line 3,
// column 7"); empty when all of it is. Check before parse_toml_text.
std::string utf8_fault(std::string_view text);
// The TOML library's parse of checked text; its syntax_error names `path`.
toml::value parse_toml_text(const std::string& text, const std::filesystem::path& path);

// A required number as double: integer or float, else the library's
// as_floating() type error.
double toml_number(const toml::value& table, const std::string& key);

std::string lower_ascii(std::string text);

// Last component of a path as written, either separator counting; empty for
// a trailing separator or a bare drive.
std::string file_name_as_written(const std::string& text);

// The key's value when the table holds it; null otherwise. A value that is
// not a table fails with the library's type error.
const toml::value* toml_opt(const toml::value& table, const std::string& key);

inline bool toml_bool(const toml::value& v) { return v.as_boolean(); }
inline int64_t toml_int(const toml::value& v) { return v.as_integer(); }
inline const std::string& toml_str(const toml::value& v) { return v.as_string().str; }

// A TOML string read with parse_hex.
inline uint32_t toml_hex(const toml::value& v, const std::string& field)
{
    return parse_hex(toml_str(v), field);
}

// A TOML array of hex strings, in file order, duplicates kept.
std::vector<uint32_t> toml_hex_list(const toml::value& v, const std::string& field);

// The hex list under `key`, empty when the table lacks it.
std::vector<uint32_t> opt_hex_list(const toml::value& table, const std::string& key,
                                   const std::string& field);

inline uint32_t phys(uint32_t address) { return address & 0x1FFFFFFFu; }

// MIPS I instruction fields.
inline uint32_t op_of(uint32_t w) { return w >> 26; }
inline uint32_t rs_of(uint32_t w) { return (w >> 21) & 31u; }
inline uint32_t rt_of(uint32_t w) { return (w >> 16) & 31u; }
inline uint32_t rd_of(uint32_t w) { return (w >> 11) & 31u; }
inline uint32_t sa_of(uint32_t w) { return (w >> 6) & 31u; }
inline uint32_t fn_of(uint32_t w) { return w & 63u; }
inline uint32_t imm_of(uint32_t w) { return w & 0xFFFFu; }

// Table-scoped readers of the widescreen tables.
// [widescreen.cull]: appends the optional list (field "widescreen.cull.<key>").
void read_hex_list(const toml::value& cull, const std::string& key, std::vector<uint32_t>& out);
// [widescreen.cull.aspect_cone]: required arrays of exactly three values.
std::array<uint32_t, 3> read_hex_triple(const toml::value& cone, const std::string& key,
                                        const std::string& path_text);
std::array<uint32_t, 3> read_int_triple(const toml::value& cone, const std::string& key,
                                        const std::string& path_text);
// One [[widescreen.cull.aspect_cone.sites]] entry: optional register 0..31.
uint32_t read_register_index(const toml::value& site, const std::string& key, uint32_t fallback,
                             const std::string& path_text);
// [widescreen.bg2d]: optional positive integer / optional hex value.
uint32_t read_positive_u32(const toml::value& bg2d, const std::string& key, uint32_t fallback);
uint32_t read_optional_hex(const toml::value& bg2d, const std::string& key);

// Sub-readers of load_game_config, in reading order. `path_text` is the
// normalised path of game.toml for messages.
void read_identity_table(const toml::value& table, const std::string& path_text,
                         GameConfig& cfg, std::string& exe_as_written);
void read_netplay_table(const toml::value& root, GameConfig& cfg);
void read_deduzoiler_table(const toml::value& root, const std::string& path_text,
                           const std::string& exe_as_written, GameConfig& cfg);
void read_video_offer(const toml::value& root, GameConfig& cfg);
void read_codegen_lists(const toml::value& root, GameConfig& cfg);
void read_load_accel_table(const toml::value& root, const std::string& path_text,
                           GameConfig& cfg);
void read_widescreen_tables(const toml::value& root, const std::string& path_text,
                            GameConfig& cfg);
// The [runtime], [localization], [tamboro_timing], [timing], [video],
// [launcher], [audio] and [controller] tables.
RuntimeConfig parse_runtime_block(const toml::value& document,
                                  const std::filesystem::path& project_root);

std::vector<DrawDistanceClamp> parse_draw_distance_clamps(const toml::value& root,
                                                          const std::filesystem::path& path);
std::vector<ModImmediateSite> parse_mod_immediate_sites(const toml::value& root,
                                                        const std::filesystem::path& path);
void reject_quality_table(const toml::value& root, const std::string& path_text);

WidescreenSxyCullSite parse_sxy_cull_site(const toml::value& entry, const std::string& path_text,
                                          std::set<uint32_t>& used_addresses);

} // namespace KelvaniteV4
