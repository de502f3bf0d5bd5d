// The built-in enhancement plug-ins' callbacks; their rows are in the mods
// area's table of built-in plug-ins (mods_install.h).
#pragma once

namespace KelvaniteV4 {

void builtin_fast_loading_activate();
void builtin_cd_speed_activate();
void builtin_pgxp_activate();
void builtin_bezel_activate();
void builtin_8mb_ram_activate();
void builtin_hd_textures_activate();
void builtin_crt_filter_activate();
int builtin_crt_filter_option_changed(const char* option, const char* value);
void builtin_image_filtering_activate();
int builtin_image_filtering_option_changed(const char* option, const char* value);
void builtin_enhanced_audio_activate();
void builtin_rewind_activate();
void builtin_internal_resolution_activate();
int builtin_internal_resolution_option_changed(const char* option, const char* value);

} // namespace KelvaniteV4
