// The whole state of one launcher run: what the host offered (copied out
// of its game description), the working copy of the settings block the
// run edits and hands back, the host's defaults, the chosen console
// profile, the media, page, setup-job and netplay-page state. Plain data;
// every launcher function takes the model first. The pages change it only
// through launcher_model_* operations, which report no errors: what the
// host does not offer is left alone, out-of-range values are clamped.
#pragma once
#include <stdint.h>

#include "deduzo_launcher_c.h"
#include "launcher/launcher_profiles.h"
#include "launcher/netplay_page_state.h"

// One of up to eight entries in host_addresses. Both texts are held in the entry itself, with room
// for 63 characters and the terminator.
struct LauncherHostAddress {
    char address[64];
    char label[64];
};

// The host's disc verdict without its hand-off word.
struct LauncherDiscVerdict {
    char serial[16];
    char region[8];
    uint8_t iso_ok;
    int32_t verdict; // DEDUZO_DISC_*
    int32_t track_count;
    int32_t layout_ok;
    char fingerprint[65];
    char note[160];
};

// Has to stay plain data, because launcher_model_init_in clears it with memset. The const char
// pointers and tables belong to the host and have to outlive the model, while the char arrays are
// the model's own buffers and need a length limit on each write.
struct LauncherModel {
    // ---- host texts and offered features ----
    const char* title;
    const char* subtitle;
    const char* system_title;
    const char* media_sidecar_name;
    uint8_t widescreen_offered;
    uint8_t msu1_offered;
    const char* msu1_patch_prompt;
    const char* msu1_patch_path;
    uint8_t msu1_patch_available;
    uint8_t msu1_patch_done;
    uint8_t sram_offered;
    // After copy_game_info, sram_offered is 1 exactly when this is not null.
    const char* sram_path;
    uint8_t solar_offered;
    uint8_t resume_mode;
    uint8_t open_launcher_hotkey_offered;
    uint8_t integer_scale_offered;
    uint8_t hd_pack_offered;
    const char* password_text_path;
    const char* password_title;
    const char* password_save_path;
    const char* password_label;
    int32_t password_save_size;
    int32_t password_offset;
    char password_text[128];
    uint8_t zapper_offered, zapper_mouse, zapper_crosshair;
    uint16_t memcard_blocks[2];
    uint8_t memcard_fresh[2], memcard_valid[2], memcard_inspected[2];
    const char* boxart_path;
    int32_t tpak_ports;
    int (*tpak_inspect)(const char* cartridge, const char* save, void* record152);
    const char* const* audio_devices;
    int32_t audio_device_count;
    const char* const* renderer_labels;
    int32_t renderer_count;
    const char* const* renderer_ids;
    const char* renderer_note;
    const char* const* internal_resolution_labels;
    // Parallel to the labels above and counted by internal_resolution_count.
    // settings.internal_resolution holds one of these values, not an index.
    const int32_t* internal_resolution_values;
    int32_t internal_resolution_count;
    const char* internal_resolution_note;
    uint8_t render_pipeline_offered, linear_filter_hidden, bindings_table_hidden, mouse_offered,
        mouse_device_offered, gyro_offered, scaling_filter_offered, affine_filter_offered, frame_blend_offered,
        run_ahead_offered, shader_offered;
    const char* mouse_label;
    uint8_t rom_patch_offered;
    const char* rom_patch_note;
    const char* rom_patch_cache_dir;
    const char* rom_patch_expected_sha1;
    const char* const* aspect_labels;
    int32_t aspect_count;
    uint8_t aspect_experimental;
    const char* aspect_row_label;
    const char* aspect_row_tooltip;
    uint8_t adaptive_view_offered;
    // Consulted only when the host gives no aspect labels. Bit k stands for settings.aspect equal
    // to k, so 6 allows both wide formats; with 0 the stored value is not checked.
    uint32_t aspect_mask; // bit 1 16:9, bit 2 21:9
    const char* const* display_layout_labels;
    int32_t display_layout_count;
    uint8_t assist_offered;
    const char* assist_notice;
    uint8_t bindings_in_settings;
    const char* const* assist_pad_labels;
    int32_t assist_pad_count;
    int32_t assist_pad_default; // 0-based, -1 none
    // The host's default bindings when it passes both tables, otherwise the settings as they stood
    // at the start of the run.
    int32_t assist_pad_keys[8];
    int32_t assist_pad_buttons[8];
    // A game description yields 1 <= min <= max and a scale from 1 to 1000.
    // settings.fast_forward_speed is held between the first two.
    int32_t fast_forward_min, fast_forward_max, fast_forward_scale;
    const char* credits_text;
    uint8_t virtual_stylus_offered;
    // Between 1 and 8 once choose_profile has run, which also lowers it to the profile's limit.
    int32_t player_count;
    uint32_t rom_crc32;
    uint8_t rom_crc32_known;
    const uint8_t* rom_sha256;
    uint64_t rom_sha256_count;
    const char* const* rom_sha1;
    uint64_t rom_sha1_count;
    const void* rom_variants;
    int32_t rom_variant_count;
    const char* rom_mismatch_note;
    int (*rom_describe)(void* context, const void* data, size_t size, char* output, int output_size);
    void* rom_describe_context;
    uint8_t input_source_offered, multitap_offered;
    int32_t default_pad_mode;
    uint8_t pak_panel_offered;
    uint8_t window_size_offered, renderer_offered, internal_resolution_offered, antialiasing_offered,
        texture_filter_offered, fmv_filter_offered, screen_kind_offered, scanlines_offered, frame_interp_offered,
        spu_hq_offered, rewind_offered, vsync_offered, video_panel_offered, deadzone_offered;
    const char* const* texture_filter_labels;
    // Null means the host gave no complete list, and settings.texture_filter is then a plain 0 or
    // 1; otherwise the setting is one of these values.
    const int32_t* texture_filter_values;
    int32_t texture_filter_count;
    const char* const* media_patterns;
    int32_t media_pattern_count;
    const char* media_picker_label;
    uint8_t bios_required;
    const char* bios_name;
    const char* const* bios_patterns;
    int32_t bios_pattern_count;
    const char* bios_picker_label;
    uint8_t identity_offered;
    const char* identity_note;
    const char* media_word;
    const char* const* language_labels;
    int32_t language_count;
    uint8_t media_locked;
    const char* artwork_dir;
    uint8_t quick_controls;
    const char* config_path;
    const char* keybinds_path;
    const char* window_icon_path;

    // ---- host callbacks and set-up texts ----
    int (*disc_verify)(const char* path, DeduzoLauncherCDiscVerify* out);
    int (*memcard_inspect)(const char* path, DeduzoLauncherCMemcard* out);
    int (*bios_verify)(const char* path, DeduzoLauncherCBiosVerify* out);
    int (*bios_verify_with)(void* context, const char* bios_path, const char* media_path,
                            DeduzoLauncherCBiosVerify* out);
    void* bios_verify_context;
    uint8_t sidecars_by_host;
    void (*persist_setup)(void* context, const char* media_path, const char* bios_path);
    void (*persist_setup_discs)(void* context, const char* const* paths, int count, const char* bios_path);
    void* persist_setup_context;
    // From here to rebuild the callbacks are null unless the host offers set-up, so test the
    // pointer before calling.
    int (*prepare_disc)(const char* input, char* output, int output_size, char* message, int message_size);
    DeduzoLauncherCJobFn prepare_generate;
    int (*bios_prepare)(const char* bios_path, char* message, int message_size, DeduzoLauncherCProgressFn progress,
                        void* job);
    const char* bios_prepare_title;
    const char* bios_prepare_note;
    const char* bios_prepare_button;
    const char* bios_prepare_progress;
    const char* bios_prepare_done;
    DeduzoLauncherCJobFn rebuild;
    // Copied whether or not set-up is offered, like fmv_timing_optimize below.
    DeduzoLauncherCJobFn pgo_optimize;
    DeduzoLauncherCJobFn fmv_timing_optimize;
    const char* setup_action_title;
    const char* setup_action_help;
    const char* generate_step_title;
    const char* generate_progress;
    const char* generate_done;
    const char* rebuild_progress;
    const char* rebuild_exit_note;
    const char* pgo_progress;
    const char* pgo_exit_note;
    const char* fmv_timing_progress;
    const char* fmv_timing_exit_note;
    uint8_t generate_offered, rebuild_after_generate, rebuild_exits, setup_required, toolchain_offered;
    // This and the two callbacks below are null when the toolchain is not offered.
    int (*toolchain_is_ready)(void);
    int (*ensure_toolchain)(int mode, const char* archive, char* message, int message_size,
                            DeduzoLauncherCProgressFn progress, void* job);
    int (*toolchain_update_available)(char* current, int current_size, char* latest, int latest_size);
    uint8_t setup_offered;

    // ---- host service tables ----
    const DeduzoLauncherCNetplayCallbacks* netplay;
    uint8_t netplay_enabled;
    // start_netplay sets it together with the notification, so entering the page is reported only
    // when it was not active yet.
    uint8_t netplay_view_active;
    void (*netplay_view_notify)(int entered, int view);
    const char* const* netplay_views;
    // At most 16, and 0 while netplay is not enabled. settings.netplay_view is an index below it,
    // or 0.
    int32_t netplay_view_count;
    const DeduzoLauncherCModProvider* mod_provider;

    // ---- run state ----
    uint8_t sources_generated;
    char generated_path[512];
    uint8_t quit_now;
    int32_t mods_selected_feature;
    uint8_t mods_show_packages;
    int32_t mods_selected_package;
    char mods_search[96]; // shared by the features and packages pages
    char mod_status[256];
    // Not null after launcher_model_init_in; choose_profile falls back to a built-in profile when
    // the title is not found.
    const LauncherSystemProfile* profile;
    uint8_t media_loaded;
    char media_path[512];
    // Null exactly when disc_count is 0. Entries 0 to disc_count - 1 have a non-empty path.
    const DeduzoLauncherCDisc* disc_roster;
    int32_t disc_count;
    // Counts from 0, or is -1 without a roster, while settings.disc_number counts from 1.
    int32_t disc_selected;
    char disc_paths[8][512];
    char disc_label_text[8][32];
    int32_t current_disc_number;
    LauncherDiscVerdict disc_verdict; // cleared before every verification
    DeduzoLauncherCSettings settings;
    // Meaningful only with defaults_present set; otherwise it is left all zero.
    DeduzoLauncherCSettings defaults;
    uint8_t defaults_present;
    int32_t view;
    int32_t launch_action; // 0 none, 1 play, 2 close, 3 relaunch
    uint8_t platform_ini_active;
    int32_t config_player;
    uint8_t skip_confirm_open, pgo_confirm_open, fmv_timing_confirm_open;
    uint8_t setup_wizard_open;
    // Starts at 0 when an open wizard has to deal with the toolchain first, otherwise at 1.
    int32_t setup_step;
    // toolchain_update_skipped has to stay 0 or 1, because open_setup uses it directly as the step
    // number.
    uint8_t toolchain_download, toolchain_ready, toolchain_update_offered, toolchain_update_skipped;
    char toolchain_version[64];
    char toolchain_latest[64];
    char toolchain_zip_path[512];
    // With set-up offered and bios_required set, the wizard opens at the start when bios_usable
    // and bios_needs_prepare are both 0.
    uint8_t bios_usable, bios_crc_mismatch, bios_needs_prepare;
    uint8_t job_running;
    float job_spinner;
    float job_progress; // below 0: indeterminate
    char job_title[128];
    char job_status[256];
    char job_message[256];
    // netplay page
    uint8_t lan_room;
    // At the start lan_room is derived from this text: 1 when it is not empty.
    char lan_room_address[96];
    char player_name[64];
    char lobby_server[256];
    char lobby_name[96];
    char host_port[16];
    char host_ip[64];
    // -1 stands for no selection, so the 0 left by clearing the model is not neutral here.
    int32_t selected_lobby;
    uint8_t host_lan;
    // Starts at 6; a joined lobby's own delay replaces it when that is 2 or more.
    int32_t lobby_input_delay;
    int32_t lobby_input_prediction;
    uint8_t lobby_multitap;
    uint8_t netplay_autostart;
    char join_address[64];
    char join_port[16];
    // Between 2 and 8 after choose_profile, even for a game with one player.
    int32_t room_max_players;
    int32_t room_players;
    uint8_t restore_defaults_confirm;
    uint8_t bios_play_prompt;
    int32_t pad_device_id[8];
    char pad_device_name[8][64];
    // One 152-byte record per port, the size named by the record152 argument of tpak_inspect.
    // tpak_ports is clamped to 4 to stay inside these rows.
    uint8_t tpak_info[4][152];
    uint8_t tpak_inspected[4];
    char rom_patch_status[256];
    char rom_patch_prepared_path[512];
    // Room for the 40 hexadecimal digits of a SHA-1 and the terminator.
    char rom_patch_prepared_sha1[41];
    char np_status[160];
    uint8_t name_modal_open;
    char name_modal_error[128];
    uint8_t host_modal_open;
    char host_password[64];
    char lobby_name_error[128];
    uint8_t join_password_open;
    char join_password[64];
    char preferred_ip[64];
    char public_ip[64];
    uint8_t public_ip_queried;
    char relay_info_text[200];
    LauncherHostAddress host_addresses[8];
    int32_t host_address_count;
    // Cleared with the rest of the model by memset, so it has to be plain data as well.
    NpPageState np; // the netplay pages' own state
    // Indexed by player, then button. The 24 is repeated as the limit in prefill_binding_labels,
    // so a change has to be made in both places.
    char key_labels[8][24][32];
    char key_labels_alt[8][24][32];
    char pad_labels[8][24][32];
    char camera_labels[12][32];
    char hotkey_labels[18][32];
    // binding capture (launcher_capture.h); idle when all clear
    uint8_t capture_active;
    int32_t capture_row;
    int32_t capture_slot;
    uint8_t capture_from_pad;
    uint8_t map_all_active;
    uint8_t capture_wait_release;
    int32_t map_all_step;
    uint8_t capture_mouse_ok;
    uint8_t camera_capture_active;
    int32_t camera_capture_row;
    uint8_t assist_capture;
    uint8_t hotkey_capture_active;
    int32_t hotkey_capture_index;
    // media results (launcher_media.h); a new path starts from cleared ones
    char media_sha1[41];
    char media_file_name[128];
    char media_size_text[48];
    uint8_t media_crc_match, media_sha256_match, media_sha1_match;
    int32_t media_verdict;
    // Room for the 64 hexadecimal digits of a SHA-256 and the terminator; the CRC-32 below needs 8
    // and the terminator.
    char media_sha256[65];
    char media_crc32[9];
    char media_identified_as[128];
    char media_note[1024];
    // the folder of the program: sidecars are written there too
    char exe_dir[512];
    // BIOS choice (launcher_bios.h)
    char bios_message[256];
    uint8_t bios_not_needed, bios_rejected, bios_switch_confirm, bios_regen_from_setup, bios_switch_tentative;
    char bios_pending_path[512];
    char bios_previous_path[512];
};

// Builds the model from the host's settings (null: they stay zero), game
// description (null: an unknown game on the fallback profile) and proposed
// media path (may be null or empty).
void launcher_model_init(LauncherModel* model, const DeduzoLauncherCSettings* settings,
                         const DeduzoLauncherCGameInfo* game_info, const char* media_path);
// The same with the program's folder given (launcher_model_init passes
// psx_exe_dir()): remembered choices are looked up and written there.
void launcher_model_init_in(LauncherModel* model, const DeduzoLauncherCSettings* settings,
                            const DeduzoLauncherCGameInfo* game_info, const char* media_path, const char* exe_dir);
// Copies the working settings back into the host's block.
void launcher_model_commit(const LauncherModel* model, DeduzoLauncherCSettings* settings);
