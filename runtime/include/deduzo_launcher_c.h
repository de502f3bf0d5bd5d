/* The records that cross between the game host and the launcher: the game
   description the host fills (texts, offers, tables, disc roster,
   callbacks, set-up jobs, service tables), the settings block the host
   pre-fills and reads back whole, the verdicts the host's callbacks write,
   and the netplay service table with its launch record.

   The two sides are built apart, so this is a binary interface: field
   order, widths and alignment gaps are fixed (pointers 8 bytes, integers
   32-bit little-endian, texts NUL-terminated UTF-8). The asserts below pin
   every offset and size that peers rely on. The host zero-fills the game
   description first; fields it does not use stay zero. Texts and tables the
   host hands over by pointer live at least as long as the launcher runs. */
#ifndef DEDUZO_LAUNCHER_C_H
#define DEDUZO_LAUNCHER_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Launcher results. */
#define DEDUZO_LAUNCHER_PLAY 0
/* The two sides compile these numbers in separately, so a new result needs a new number and the
   existing ones must keep theirs. */
#define DEDUZO_LAUNCHER_CLOSED 1
#define DEDUZO_LAUNCHER_UNAVAILABLE 2
#define DEDUZO_LAUNCHER_RELAUNCH 3
#define DEDUZO_LAUNCHER_HANDOFF 4

/* Disc verdicts. */
#define DEDUZO_DISC_NONE 0
/* A zero-filled DeduzoLauncherCDiscVerify carries DEDUZO_DISC_NONE, so a record no callback has
   written does not read as verified. */
#define DEDUZO_DISC_VERIFIED 1
#define DEDUZO_DISC_WARNINGS 2
#define DEDUZO_DISC_REJECTED 3

/* The mod runtime's table; its layout belongs to the mod provider. */
typedef struct DeduzoLauncherCModProvider DeduzoLauncherCModProvider;
/* Named ahead of its definition because the game description points to it, while its own functions
   take the settings block, which is defined in between. */
typedef struct DeduzoLauncherCNetplayCallbacks DeduzoLauncherCNetplayCallbacks;
/* The game description's defaults pointer needs this name before the block itself is defined. */
typedef struct DeduzoLauncherCSettings DeduzoLauncherCSettings;

/* Every member is four bytes wide or a multiple of that, so there are no gaps: 4 + 4 + 160 + 4 + 4
   = 176. */
typedef struct DeduzoLauncherCBiosVerify {
    int32_t usable;
    int32_t crc_mismatch; /* warning: not the checksum the build expects */
    /* Holds up to 159 bytes of text and the NUL. Changing its size moves needs_prepare away from
       offset 168. */
    char message[160];
    int32_t needs_prepare;
    int32_t not_needed;
} DeduzoLauncherCBiosVerify;

/* The host's disc_verify callback writes this record. The three int32 fields before layout_ok
   start at 24, after 16 bytes of serial and 8 of region. */
typedef struct DeduzoLauncherCDiscVerify {
    char serial[16];
    char region[8];
    int32_t iso_ok;
    int32_t verdict; /* DEDUZO_DISC_* */
    int32_t track_count;
    int32_t layout_ok; /* the track layout passes the netplay disc check */
    /* Room for 64 characters and the NUL. The odd size puts note at 105, which is allowed because
       char arrays need no alignment. */
    char fingerprint[65];
    char note[160];
    /* note ends at 265, so the compiler leaves three bytes unused and places this at 268. */
    int32_t reserved;
    /* Lies just past the 272 bytes that the assert below says the model keeps, so a copy of that
       prefix does not carry it. */
    int32_t hand_off; /* another program serves this disc */
} DeduzoLauncherCDiscVerify;

/* Two integers and 15 flags make 23 bytes; one byte of tail padding brings the record to 24. */
typedef struct DeduzoLauncherCMemcard {
    int32_t valid; /* a 131072-byte card with the "MC" header */
    int32_t used_count;
    /* used[0] stands for block 1 and used[14] for block 15; block 0 has no flag here. */
    uint8_t used[15]; /* block i+1 holds a save */
} DeduzoLauncherCMemcard;

/* A negotiated netplay match. The launcher reads valid, local_slot and
   session_id and passes the rest through to the host's start-up. */
typedef struct DeduzoLauncherCNetplayLaunch {
    /* The record is also embedded by value in the settings block, so a change in its size shifts
       every setting after netplay_launch. */
    int32_t valid;
    int32_t local_slot;
    int32_t config_value;
    /* With its NUL each address fits in 64 bytes. Three integers come first, so bind starts at 12,
       peer at 76 and session_id at 140. */
    char bind[64];
    char peer[64];
    uint32_t session_id;
    int32_t values[3];
    int32_t slot_count; /* below 2: the host derives it */
    uint32_t seat_mask;
    int32_t values2[8];
    /* Tells a supplied map from a zeroed one: since -1 means none, an all-zero seat_map would
       otherwise put machine 0 in every seat. */
    int32_t seat_map_given;
    int32_t seat_map[9]; /* machine per seat, -1 none */
    int32_t value3;
    int32_t hub; /* the match runs through a relay hub */
    int32_t value4;
} DeduzoLauncherCNetplayLaunch;

/* A disc of the host's roster; only leading rows with a path count. */
typedef struct DeduzoLauncherCDisc {
    /* Four bytes of padding follow, because the label pointer must start at a multiple of 8. */
    int32_t number; /* 1-based */
    const char* label; /* null: "Disc %d" */
    const char* path;
} DeduzoLauncherCDisc;

/* The launcher's progress callback, handed to the host's jobs. */
typedef void (*DeduzoLauncherCProgressFn)(void* job, float progress, const char* text);
/* Generate, rebuild, optimise: input path, output path buffer (512),
   message buffer (256), progress, job. */
typedef int (*DeduzoLauncherCJobFn)(const char* input, char* output, int output_size, char* message,
                                    int message_size, DeduzoLauncherCProgressFn progress, void* job);

/* Fields of four and eight bytes alternate, so inserting, removing or reordering one can move
   everything behind it. A lone int32 before a pointer is followed by a four-byte gap, which is
   part of the layout too. */
typedef struct DeduzoLauncherCGameInfo {
    const char* title;
    const char* subtitle;
    uint32_t rom_crc32;
    /* Separates an unknown checksum from a real checksum of 0, which rom_crc32 alone could not do. */
    int32_t rom_crc32_known;
    /* One flat byte array: hash i starts at rom_sha256 + 32 * i, so two hashes occupy 64 bytes. */
    const uint8_t* rom_sha256; /* 32 bytes each */
    uint64_t rom_sha256_count;
    /* Unlike the SHA-256 list this is an array of text pointers, one per hash, with rom_sha1_count
       giving their number. */
    const char* const* rom_sha1;
    uint64_t rom_sha1_count;
    /* As with the other offered flags, a description the host has only zero-filled carries 0 here. */
    int32_t widescreen_offered;
    int32_t player_count;
    int32_t msu1_offered;
    const char* msu1_patch_prompt;
    const char* msu1_patch_path;
    const char* sram_path;
    const char* system_title;
    const char* system_code;
    const char* config_path;
    const char* keybinds_path;
    int32_t input_source_offered;
    int32_t multitap_offered;
    int32_t default_pad_mode;
    int32_t pak_panel_offered;
    /* The bit number equals the value of the aspect setting: bits 1 and 2 give 2 + 4 = 6, which
       offers both 16:9 and 21:9. */
    uint32_t aspect_mask; /* bit 1 16:9, bit 2 21:9 */
    int32_t window_size_offered;
    int32_t renderer_offered;
    int32_t internal_resolution_offered;
    int32_t antialiasing_offered;
    int32_t texture_filter_offered;
    int32_t screen_kind_offered;
    int32_t frame_interp_offered;
    int32_t spu_hq_offered;
    int32_t video_panel_offered;
    /* Eight bytes that must stay, since they keep bios_required at 192. */
    int32_t reserved1[2];
    int32_t bios_required;
    int32_t deadzone_offered;
    const char* media_word;
    const char* const* language_labels;
    /* Gives the length of language_labels, which has no terminator described here; the same
       pairing of array and count is used for the other label lists. */
    int32_t language_count;
    /* The result comes back in two parts, the return value and the record at out, which uses the
       DEDUZO_DISC numbers for its verdict. */
    int (*disc_verify)(const char* path, DeduzoLauncherCDiscVerify* out);
    int (*memcard_inspect)(const char* path, DeduzoLauncherCMemcard* out);
    const char* boxart_path;
    const char* const* aspect_labels;
    int32_t aspect_count;
    int32_t aspect_experimental;
    const char* const* audio_devices;
    int32_t audio_device_count;
    const char* const* renderer_labels;
    int32_t renderer_count;
    /* Runs parallel to renderer_labels under the one renderer_count. The renderer_id setting has
       64 bytes, so an id needs to fit in 63 and the NUL. */
    const char* const* renderer_ids;
    const char* renderer_note;
    int32_t tpak_ports;
    /* The record is untyped here, so the compiler cannot check that both sides agree on its size
       and fields. */
    int (*tpak_inspect)(const char* cartridge, const char* save, void* record152);
    int32_t bindings_table_hidden;
    int32_t mouse_offered;
    int32_t integer_scale_offered;
    int32_t hd_pack_offered;
    const char* password_text_path;
    const char* password_title;
    const char* password_save_path;
    const char* password_label;
    int32_t password_save_size;
    int32_t password_offset;
    int32_t zapper_offered;
    int32_t solar_offered;
    int32_t adaptive_view_offered;
    int32_t netplay_offered;
    /* The table is separate from the flag before it and may hold null functions, so a caller has
       to test the table pointer and then the word it wants. */
    const DeduzoLauncherCNetplayCallbacks* netplay;
    int32_t netplay_autostart;
    const char* lan_room_address;
    int32_t setup_needed;
    int (*bios_verify)(const char* path, DeduzoLauncherCBiosVerify* out);
    /* Has the same buffers as a job but no progress callback or job handle, so it is not
       interchangeable with DeduzoLauncherCJobFn. */
    int (*prepare_disc)(const char* input, char* output, int output_size, char* message, int message_size);
    const char* setup_action_title;
    const char* setup_action_help;
    const char* media_sidecar_name;
    void (*persist_setup)(void* context, const char* media_path, const char* bios_path);
    /* The value to pass as the first argument of persist_setup. */
    void* persist_setup_context;
    const DeduzoLauncherCModProvider* mod_provider;
    int32_t gyro_offered;
    int32_t scaling_filter_offered;
    int32_t affine_filter_offered;
    const char* const* display_layout_labels;
    int32_t display_layout_count;
    int32_t generate_offered;
    const char* generate_step_title;
    const char* generate_progress;
    const char* generate_done;
    /* Generating, rebuilding and both optimising steps share one function type, so their buffer
       sizes and progress reporting follow the same rules. */
    DeduzoLauncherCJobFn prepare_generate;
    DeduzoLauncherCJobFn rebuild;
    int32_t rebuild_after_generate;
    int32_t rebuild_exits;
    const char* rebuild_progress;
    const char* rebuild_exit_note;
    DeduzoLauncherCJobFn pgo_optimize;
    const char* pgo_progress;
    const char* pgo_exit_note;
    DeduzoLauncherCJobFn fmv_timing_optimize;
    const char* fmv_timing_progress;
    const char* fmv_timing_exit_note;
    int32_t setup_required;
    int32_t toolchain_offered;
    /* Takes no context argument, unlike the persist and describe callbacks, so the host has to
       find its own state. */
    int (*toolchain_is_ready)(void);
    /* The archive path and the message buffer come first; progress reports then carry the job
       handle back to the launcher unchanged. */
    int (*ensure_toolchain)(int mode, const char* archive, char* message, int message_size,
                            DeduzoLauncherCProgressFn progress, void* job);
    int32_t reserved2;
    int32_t rewind_offered;
    int32_t vsync_offered;
    int32_t setup_offered;
    int (*toolchain_update_available)(char* current, int current_size, char* latest, int latest_size);
    const char* (*toolchain_note)(void);
    const char* aspect_row_label;
    const char* aspect_row_tooltip;
    /* Points to a complete settings block, so host and launcher must agree on its whole layout and
       not just on the fields offered. */
    const DeduzoLauncherCSettings* defaults;
    int32_t assist_offered;
    const char* assist_notice;
    const char* credits_text;
    int32_t bindings_in_settings;
    const char* const* assist_pad_labels;
    int32_t assist_pad_count;
    int32_t identity_offered;
    const char* identity_note;
    int32_t shader_offered;
    int32_t fmv_filter_offered;
    /* The length is fixed by agreement and no count is passed, so the array must have all eight
       elements, matching assist_keys in the settings. */
    const int32_t* assist_pad_keys;    /* eight */
    const int32_t* assist_pad_buttons; /* eight */
    int32_t fast_forward_min;
    int32_t fast_forward_max;
    int32_t rom_patch_offered;
    const char* rom_patch_note;
    const char* rom_patch_cache_dir;
    const char* rom_patch_expected_sha1;
    /* Rows are laid out back to back at 24 bytes each, with disc_count as the upper limit. Row 2
       therefore starts 48 bytes in. */
    const DeduzoLauncherCDisc* disc_roster;
    int32_t disc_count;
    const char* window_icon_path;
    /* The multi-disc form of persist_setup: an array of count paths replaces the single media
       path. */
    void (*persist_setup_discs)(void* context, const char* const* paths, int count, const char* bios_path);
    int32_t virtual_stylus_offered;
    /* A pointer-sized slot: it needs 8-byte alignment, so it sits at 880 after a four-byte gap,
       and an int32 in its place would not fill the same bytes. */
    void* reserved3;
    int32_t frame_blend_offered;
    int32_t run_ahead_offered;
    int32_t display_aspect_offered;
    int32_t resume_mode;
    int32_t open_launcher_hotkey_offered;
    int32_t scanlines_offered;
    const char* const* netplay_views;
    int32_t netplay_view_count;
    const char* const* media_patterns;
    int32_t media_pattern_count;
    const char* media_picker_label;
    const char* bios_name;
    const char* const* bios_patterns;
    int32_t bios_pattern_count;
    const char* bios_picker_label;
    /* Writes the same verdict record as bios_verify but also receives a context and the chosen
       media path, so the verdict can depend on the disc. */
    int (*bios_verify_with)(void* context, const char* bios_path, const char* media_path,
                            DeduzoLauncherCBiosVerify* out);
    void* bios_verify_context;
    int32_t sidecars_by_host;
    const char* const* internal_resolution_labels;
    /* Parallel to internal_resolution_labels: label i belongs to value i, so the values need not
       be consecutive. One count covers both arrays. */
    const int32_t* internal_resolution_values;
    int32_t internal_resolution_count;
    const char* internal_resolution_note;
    int32_t render_pipeline_offered;
    void (*netplay_view_notify)(int entered, int view);
    /* Close to a job, but without an output path: the host reports through the return value, the
       message and progress. */
    int (*bios_prepare)(const char* bios_path, char* message, int message_size, DeduzoLauncherCProgressFn progress,
                        void* job);
    const char* bios_prepare_title;
    const char* bios_prepare_note;
    const char* bios_prepare_button;
    const char* bios_prepare_progress;
    const char* bios_prepare_done;
    int32_t assist_pad_default; /* 1-based, 0 none */
    const char* const* texture_filter_labels;
    /* Pairs with texture_filter_labels by index, under the shared texture_filter_count. */
    const int32_t* texture_filter_values;
    int32_t texture_filter_count;
    const void* rom_variants;
    int32_t rom_variant_count;
    const char* rom_mismatch_note;
    /* Receives the image as bytes in memory with its size, rather than a path, and writes its text
       to a buffer of output_size bytes. */
    int (*rom_describe)(void* context, const void* data, size_t size, char* output, int output_size);
    void* rom_describe_context;
    /* Turns the stored speed into a factor: with a scale of 10, a fast_forward_speed of 25 means
       2.5x. */
    int32_t fast_forward_scale; /* speed units per 1.0x */
    int32_t media_locked;
    const char* artwork_dir;
    int32_t quick_controls;
    int32_t linear_filter_hidden;
    const char* mouse_label;
    /* The last field ends at 1212; four bytes of tail padding round the size up to 1216, a
       multiple of the pointer alignment. */
    int32_t mouse_device_offered;
} DeduzoLauncherCGameInfo;

/* The block contains no pointers, and its texts are stored in place, so copying its 11184 bytes
   copies every setting. Its members need at most four-byte alignment. */
struct DeduzoLauncherCSettings {
    int32_t output_method; /* 0 SDL, 1 SDL-Software, 2 OpenGL */
    int32_t window_scale;
    int32_t fullscreen; /* 0 off, 1 borderless, 2 exclusive */
    int32_t ignore_aspect_ratio;
    int32_t linear_filtering;
    int32_t widescreen; /* "16:9 fixed" */
    int32_t reserved1;  /* this host mirrors widescreen here */
    int32_t audio_enabled;
    int32_t audio_rate;
    int32_t volume;
    /* Eight entries, as in deadzone, pad_mode, pad_guid and pad_device. */
    int32_t input_source[8]; /* 0 none, 1 keyboard, 2 gamepad */
    int32_t deadzone[8];     /* percent */
    int32_t skip_launcher;
    int32_t msu1_enabled;
    /* Takes at most 511 bytes of UTF-8 and the NUL; a character outside ASCII uses more than one
       of them. */
    char msu1_dir[512];
    int32_t pad_mode[8]; /* 1 Analog, 2 D-Pad */
    int32_t aspect;      /* 0 4:3, 1 16:9, 2 21:9 */
    int32_t window_width;
    int32_t renderer_index;
    int32_t supersampling;
    int32_t antialiasing;
    int32_t texture_filter;
    int32_t screen_kind;
    int32_t frame_interp;
    int32_t interp_fps;
    int32_t spu_hq;
    int32_t skip_fmv;
    int32_t turbo_loads;
    int32_t language_index;
    char bios_path[512];
    /* The two paths lie one after the other: the first at 1220, the second at 1732. */
    char memcard_path[2][512];
    /* Both values are non-zero, so a plain truth test cannot tell them apart; compare with 1 or
       look at the sign. */
    int32_t memcard_inserted[2]; /* this host writes 1 or -1 */
    char audio_device[128];
    /* Four ports with two paths each. Entry [p][k] starts at 2380 + 1024 * p + 512 * k, so [1][1]
       is at 3916. The whole array takes 4096 bytes. */
    char tpak_paths[4][2][512];
    int32_t tpak_switch[4];
    int32_t mouse_source;
    /* A float is as wide as the int32 fields around it, so it causes no gap; reading it as an
       integer would give its bit pattern. */
    float mouse_sensitivity;
    int32_t mouse_invert_x;
    int32_t mouse_invert_y;
    int32_t mouse_binds[3];
    int32_t integer_scale;
    int32_t hd_pack;
    char hd_pack_dir[512];
    int32_t ws_cells;
    int32_t adaptive_view;
    char player_name[64];
    /* Stored by value rather than by pointer, so the match data returns to the host with the rest
       of the block. */
    DeduzoLauncherCNetplayLaunch netplay_launch;
    char pad_guid[8][40];
    float gyro_sensitivity;
    int32_t scaling_filter;
    int32_t affine_filter;
    char solar_zip[16];
    char solar_country[8];
    int32_t solar_source;
    int32_t solar_manual_step;
    int32_t solar_full_sun;
    int32_t display_layout;
    /* Eight bytes that hold multitap and the fields after it in place. */
    int32_t reserved2[2];
    int32_t multitap;
    int32_t multitap_analog;
    int32_t assist_enabled;
    /* Entry [p][b] is at 7752 + 96 * p + 4 * b, so [1][2] is at 7856. The table takes 8 * 24 * 4 =
       768 bytes, and pad_bindings follows at 8520. */
    int32_t key_bindings[8][24];
    int32_t pad_bindings[8][24];
    int32_t fast_forward_speed; /* speed units */
    int32_t assist_keys[8];
    int32_t assist_buttons[8];
    int32_t rewind_depth;
    int32_t rewind_interval;
    char online_name[64];
    char shader_path[512];
    int32_t fmv_filter;
    /* The listed values start at 1, so a zeroed field matches none of them. */
    int32_t vsync; /* 1 on, 2 off, 3 adaptive */
    int32_t rom_patch_enabled;
    char rom_patch_path[512];
    char rom_patch_source[512];
    /* Forty hex digits and the NUL. The odd length means rom_patch_crc32 starts at the unaligned
       offset 11017. */
    char rom_patch_sha1[41];
    /* Eight hex digits and the NUL, ending at 11026. Two bytes of padding follow before the next
       integer. */
    char rom_patch_crc32[9];
    int32_t rewind_enabled;
    /* Counts from 1 like the number in a roster row, whereas the roster array itself is indexed
       from 0. */
    int32_t disc_number; /* 1-based */
    int32_t virtual_stylus;
    int32_t frame_blend;
    int32_t run_ahead;
    char renderer_id[64];
    /* The added 1 leaves 0 free for no device, so device 0 is stored as 1 and a reader subtracts 1
       before using it as an index. */
    int32_t pad_device[8]; /* device index + 1, 0 none */
    int32_t scanlines;
    int32_t scanline_strength;
    int32_t netplay_view;
    int32_t internal_resolution;
    int32_t zapper_mouse_setting;
    int32_t zapper_crosshair_setting;
    int32_t render_thread;
    int32_t present_thread;
    int32_t frame_generation;
    int32_t fast_forward_toggle; /* 0 hold, 1 toggle */
};

/* The netplay service table: a context word and 124 function words. Words
   no launcher code reads are kept as reserved slots; every word may be
   null. Rows the service fills are zeroed by the launcher first. */
typedef void (*DeduzoLauncherCNetplayWord)(void);
/* Word n lies at byte 8 * n, with context as word 0. The number in an unused slot's name is its
   word index, which helps when checking that nothing has shifted. */
struct DeduzoLauncherCNetplayCallbacks {
    void* context;
    const char* (*server_label)(void* ctx);
    void (*set_server_url)(void* ctx, const char* url);
    void (*connect)(void* ctx);
    int (*is_connected)(void* ctx);
    void (*pump)(void* ctx);
    void (*set_player_name)(void* ctx, const char* name);
    const char* (*player_name)(void* ctx);
    void (*refresh_lobbies)(void* ctx);
    int (*lobby_count)(void* ctx);
    /* The row is untyped here, so its size and fields are an agreement between service and
       launcher that the compiler does not check. */
    int (*lobby_get)(void* ctx, int index, void* row240);
    int (*local_address)(void* ctx, char* out, int size);
    int (*public_address)(void* ctx, char* out, int size);
    /* The settings pointer is not const, so the service is allowed to change the block. The same
       holds for start_match. */
    int (*host_lobby)(void* ctx, const char* name, const char* endpoint, const char* password,
                      DeduzoLauncherCSettings* settings, int lan, int max_players);
    int (*join_lobby)(void* ctx, const void* lobby, const char* password, const char* bind);
    void (*leave_lobby)(void* ctx, int flag);
    int (*in_lobby)(void* ctx);
    int (*member_sync)(void* ctx);
    int (*member_count)(void* ctx);
    int (*member_get)(void* ctx, int index, void* row424);
    int (*move_member)(void* ctx, int from_seat, int to_seat);
    /* Removing this slot and the next would move set_plan_ready from word 23 to 21, and the other
       side would then call the wrong function. */
    DeduzoLauncherCNetplayWord unused21;
    DeduzoLauncherCNetplayWord unused22;
    void (*set_plan_ready)(void* ctx, int ready);
    int (*start_match)(void* ctx, DeduzoLauncherCSettings* settings);
    int (*launch_ready)(void* ctx);
    void (*launch_done)(void* ctx);
    /* Fills the same record type that the settings block embeds as netplay_launch, so the match
       can be assigned across as a whole. */
    int (*take_launch)(void* ctx, DeduzoLauncherCNetplayLaunch* out);
    int (*local_address_get)(void* ctx, int index, void* row128);
    void (*kick_member)(void* ctx, int seat);
    const char* (*last_error)(void* ctx);
    void (*clear_error)(void* ctx);
    int (*input_delay)(void* ctx);
    void (*set_input_delay)(void* ctx, int frames);
    int (*manual_input_delay)(void* ctx);
    DeduzoLauncherCNetplayWord unused35;
    int (*room_player_limit)(void* ctx);
    int (*manual_input_prediction)(void* ctx);
    DeduzoLauncherCNetplayWord unused38;
    int (*multitap)(void* ctx);
    void (*set_multitap)(void* ctx, int on);
    int (*input_prediction)(void* ctx);
    void (*set_input_prediction)(void* ctx, int frames);
    int (*multitap_analog)(void* ctx);
    void (*set_multitap_analog)(void* ctx, int on);
    int (*is_connecting)(void* ctx);
    DeduzoLauncherCNetplayWord unused46;
    DeduzoLauncherCNetplayWord unused47;
    DeduzoLauncherCNetplayWord unused48;
    DeduzoLauncherCNetplayWord unused49;
    void (*cancel_download)(void* ctx);
    int (*download_progress)(void* ctx);
    int (*transfer_error)(void* ctx, char* out, int size);
    int (*lobby_kind_offered)(void* ctx);
    int (*lobby_kind)(void* ctx);
    void (*set_lobby_kind)(void* ctx, int kind);
    void (*mods_changed)(void* ctx);
    int (*plan_count)(void* ctx);
    int (*plan_get)(void* ctx, int index, void* row684);
    int (*plan_state)(void* ctx);
    int (*download_all)(void* ctx);
    int (*plan_busy)(void* ctx);
    int (*download_entry)(void* ctx, int index);
    int (*entry_progress)(void* ctx, int index);
    int (*request_seat)(void* ctx, int seat);
    int (*request_swap)(void* ctx, int seat);
    /* Has two outputs: the name goes into a buffer of size bytes and the seat goes through
       seat_out. */
    int (*incoming_swap)(void* ctx, char* name_out, int size, int* seat_out);
    DeduzoLauncherCNetplayWord unused67;
    int (*swap_result)(void* ctx);
    void (*clear_swap_result)(void* ctx);
    int (*allow_spectators)(void* ctx);
    void (*set_allow_spectators)(void* ctx, int on);
    int (*spectators_offered)(void* ctx);
    int (*spectator_count)(void* ctx);
    DeduzoLauncherCNetplayWord unused74;
    DeduzoLauncherCNetplayWord unused75;
    int (*spectator_info)(void* ctx, int index);
    void (*assign_memcard)(void* ctx, int a, int b);
    int (*shared_memcard)(void* ctx);
    void (*set_shared_memcard)(void* ctx, int on);
    int (*lobby_chat_count)(void* ctx);
    int (*lobby_chat_get)(void* ctx, int index, void* row);
    int (*lobby_chat_send)(void* ctx, const char* text);
    int (*move_to_spectators)(void* ctx, int seat);
    int (*online_count)(void* ctx);
    int (*online_get)(void* ctx, int index, void* row);
    int (*server_chat_count)(void* ctx);
    int (*server_chat_get)(void* ctx, int index, void* row);
    int (*server_chat_send)(void* ctx, const char* text);
    int (*name_rejected)(void* ctx, const char* name);
    int (*sign_in_available)(void* ctx);
    void (*sign_in)(void* ctx);
    int (*sign_in_state)(void* ctx);
    const char* (*account_name)(void* ctx);
    DeduzoLauncherCNetplayWord unused94;
    const char* (*sign_in_message)(void* ctx);
    DeduzoLauncherCNetplayWord unused96;
    int (*player_name_rejected)(void* ctx, const char* name);
    /* Variadic: arguments after ctx get the default promotions and no type checks. Both sides must
       keep the function variadic, because a platform may pass variadic arguments differently. */
    int (*send_report)(void* ctx, ...);
    void (*push_blocked)(void* ctx, const char* list);
    void (*set_netplay_mode)(void* ctx, int mode);
    int (*automatch_active)(void* ctx);
    int (*automatch_queue_count)(void* ctx);
    int (*automatch_queue_get)(void* ctx, int index, void* row);
    int (*join_automatch)(void* ctx, const char* queue);
    void (*leave_automatch)(void* ctx);
    int (*automatch_state)(void* ctx);
    int (*automatch_seconds)(void* ctx);
    int (*automatch_match)(void* ctx);
    int (*automatch_offer)(void* ctx, void* row);
    void (*automatch_respond)(void* ctx, int accept);
    const char* (*automatch_error)(void* ctx);
    int (*connection_type_count)(void* ctx);
    const char* (*connection_type_label)(void* ctx, int index, char* buffer);
    int (*connection_type)(void* ctx);
    void (*set_connection_type)(void* ctx, int index);
    int (*room_max_players)(void* ctx, int lan, int local_limit);
    int (*multitap_for_players)(void* ctx, int players);
    int (*parse_launch_record)(void* ctx, const char* text, char* error, int size);
    DeduzoLauncherCNetplayWord unused119;
    void (*enter_online)(void* ctx, int on);
    int (*relay_info)(void* ctx, char* out, int size);
    void (*set_local_ready)(void* ctx, int ready);
    int (*relay_in_use)(void* ctx, int flag);
    /* Word 124, the last one; appending another changes the table size that the assert below
       checks. */
    void (*enter_lobby_view)(void* ctx, int on);
};


/* The mod provider: the launcher lists and changes the player's mods through
   this table and never sees the mod runtime's own records. Every slot may be
   null; functions take `context` first. Getters fill a caller-owned row
   (whole, texts cut to the array size minus one byte) and return 1, or 0
   leaving it untouched; mutators return 1 or 0 with the text from `error`. */
typedef struct DeduzoLauncherCModAuthorLink {
    /* Text arrays only, so links can follow one another at 320-byte steps without padding. */
    char label[64];
    char url[256];
} DeduzoLauncherCModAuthorLink;

typedef struct DeduzoLauncherCModPackage {
    /* The key that the provider's package functions take as package_id. Its 96 bytes include the
       NUL, so an id of up to 95 bytes survives uncut. */
    char id[96];
    char version[32]; /* the selected version */
    char name[128];
    char author[96];
    DeduzoLauncherCModAuthorLink links[8];
    /* Says how many of the eight links are filled, counting from the first; a reader should stay
       within both numbers. */
    int32_t link_count;
    char description[512];
    char license[64];
    char source_name[128];
    char source_url[256];
    /* Part of the fixed layout: these 256 bytes keep enabled at 4132. */
    char reserved[256];
    uint32_t enabled;
    /* The provider table has no function that counts options, so this is where the upper limit for
       option_get's index comes from. */
    uint32_t option_count;
    uint32_t removable;
    uint32_t reserved2;
} DeduzoLauncherCModPackage;

typedef struct DeduzoLauncherCModFeature {
    char id[96];
    /* Together with id this names a feature: the feature functions take both, so a feature id need
       not be unique across packages. */
    char package_id[96];
    char package_version[32];
    char package_name[128];
    char name[128];
    char author[96];
    DeduzoLauncherCModAuthorLink links[8];
    int32_t link_count;
    char description[512];
    char source_name[128];
    char source_url[256];
    char group[96];
    char blocked_note[256];
    uint32_t enabled;
    uint32_t option_count;
    /* Says whether blocked_note applies, so the reader does not have to infer it from the text. */
    uint32_t has_blocked_note;
    uint32_t reserved;
    uint32_t hidden;
    /* Signed, unlike the flags around it, but of the same width, so the offsets are the same
       either way. */
    int32_t channel; /* 0 stable, 1 experimental, 2 developer */
    uint32_t quick_visible;
    uint32_t forces_vsync_off;
} DeduzoLauncherCModFeature;

typedef struct DeduzoLauncherCModOption {
    char id[96];
    char label[128];
    char description[512];
    char group[96];
    /* Text whatever the kind is. set_option and feature_set_option take text as well, so booleans
       and integers cross the boundary in written form. */
    char value[128];
    char default_value[128];
    int32_t kind; /* 0 boolean, 1 choice, 2 integer, 3 text */
    /* Fills bytes 1092 to 1095 explicitly, so min starts at a multiple of 8 without hidden
       padding. */
    int32_t reserved;
    /* The limits are 64-bit, which gives this row 8-byte alignment, unlike the package and feature
       rows. */
    int64_t min;
    int64_t max;
    int64_t step;
    /* Gives the number of rows that choice_get or feature_choice_get can be asked for. */
    int32_t choice_count;
    int32_t disabled;
} DeduzoLauncherCModOption;

/* The value is what the option stores and the label is what is shown, so the wording can change
   without altering a saved choice. */
typedef struct DeduzoLauncherCModChoice {
    char value[128];
    char label[128];
} DeduzoLauncherCModChoice;

/* One row per version of a package, so remove and select can be given this text together with the
   package id. */
typedef struct DeduzoLauncherCModVersion {
    char version[32];
    uint32_t selected;
    uint32_t removable;
} DeduzoLauncherCModVersion;

/* Serves both the diagnostics of a feature and the general warnings, which come through
   diagnostic_get and warning_get. */
typedef struct DeduzoLauncherCModDiagnostic {
    int32_t severity;
    char title[192];
    char text[512];
    char other_package[96];
    char other_feature[96];
} DeduzoLauncherCModDiagnostic;

typedef struct DeduzoLauncherCModResource {
    char id[96];
    char label[128];
    char description[512];
    /* The largest text here at 1024 bytes, twice the 512 that a path gets in the settings block. */
    char path[1024];
    char status[256];
    char file_patterns[128];
    char file_description[128];
    uint32_t required;
    uint32_t ready;
    char format[64];
} DeduzoLauncherCModResource;

/* Each function slot has to be tested for null before a call. Word 0 is the context that every
   function receives first. */
struct DeduzoLauncherCModProvider {
    void* context;
    int (*package_count)(void* ctx);
    int (*package_get)(void* ctx, int index, DeduzoLauncherCModPackage* out);
    int (*option_get)(void* ctx, const char* package_id, int index, DeduzoLauncherCModOption* out);
    int (*choice_get)(void* ctx, const char* package_id, const char* option_id, int index,
                      DeduzoLauncherCModChoice* out);
    int (*version_count)(void* ctx, const char* package_id);
    int (*version_get)(void* ctx, const char* package_id, int index, DeduzoLauncherCModVersion* out);
    int (*install)(void* ctx, const char* archive_path);
    int (*remove)(void* ctx, const char* package_id, const char* version);
    int (*enable)(void* ctx, const char* package_id, int enabled);
    int (*select)(void* ctx, const char* package_id, const char* version);
    int (*set_option)(void* ctx, const char* package_id, const char* option_id, const char* value);
    int (*commit)(void* ctx, const char* media_path);
    /* Returns the text that explains a mutator's 0, so ask for it right after the failure, before
       another call can replace it. */
    const char* (*error)(void* ctx);
    int (*feature_count)(void* ctx);
    int (*feature_get)(void* ctx, int index, DeduzoLauncherCModFeature* out);
    int (*feature_option_get)(void* ctx, const char* package_id, const char* feature_id, int index,
                              DeduzoLauncherCModOption* out);
    int (*feature_choice_get)(void* ctx, const char* package_id, const char* feature_id, const char* option_id,
                              int index, DeduzoLauncherCModChoice* out);
    int (*feature_enable)(void* ctx, const char* package_id, const char* feature_id, int enabled);
    int (*feature_set_option)(void* ctx, const char* package_id, const char* feature_id, const char* option_id,
                              const char* value);
    int (*diagnostic_count)(void* ctx, const char* package_id, const char* feature_id);
    int (*diagnostic_get)(void* ctx, const char* package_id, const char* feature_id, int index,
                          DeduzoLauncherCModDiagnostic* out);
    const char* package_extension;  /* null or empty: ".vudivo" */
    const char* package_type_label; /* null or empty: the launcher's own label */
    /* Has the same signature as commit but its own slot, so the two are set and tested for null
       independently. */
    int (*commit_netplay)(void* ctx, const char* media_path);
    int (*feature_resource_count)(void* ctx, const char* package_id, const char* feature_id);
    int (*feature_resource_get)(void* ctx, const char* package_id, const char* feature_id, int index,
                                DeduzoLauncherCModResource* out);
    int (*feature_resource_set_path)(void* ctx, const char* package_id, const char* feature_id,
                                     const char* resource_id, const char* path);
    int (*warning_count)(void* ctx);
    int (*warning_get)(void* ctx, int index, DeduzoLauncherCModDiagnostic* out);
    /* Shares word 30 with async_commit: two 32-bit fields fill one pointer-sized word, so the
       words after it stay aligned without a gap. */
    uint32_t hide_hidden_features;
    uint32_t async_commit;
    /* Takes the media path twice, and both positions must be filled for the arguments to line up. */
    int (*prepare)(void* ctx, const char* media_path, const char* media_path_again, int launch_after);
    uint64_t (*revision)(void* ctx);
    int (*feature_set_quick)(void* ctx, const char* package_id, const char* feature_id, int visible);
};

#ifdef __cplusplus
}
/* C++ and C spell the compile-time check differently; this name lets one list of checks serve
   both. It is undefined again at the end so that it does not leak into including files. */
#define DEDUZO_LAUNCHER_ASSERT static_assert
#else
#define DEDUZO_LAUNCHER_ASSERT _Static_assert
#endif

/* The fixed layout, checked wherever the records are compiled, C or C++. */
DEDUZO_LAUNCHER_ASSERT(sizeof(void*) == 8, "the launcher boundary assumes 8-byte pointers");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCBiosVerify) == 176, "BIOS verdict layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCDiscVerify, fingerprint) == 40, "disc verdict layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCDiscVerify, note) == 105, "disc verdict layout");
/* Guards the prefix length: a field added before hand_off, or a longer note, would make a 272-byte
   copy cut through the wrong place. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCDiscVerify, hand_off) == 272, "the model keeps the first 272 bytes");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCDiscVerify) == 276, "disc verdict layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCMemcard) == 24, "memory-card record layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCDisc) == 24, "a disc roster row is 24 bytes");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCDisc, path) == 16, "disc roster row layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCNetplayLaunch) == 248, "netplay launch record");
/* Three int32 fields precede bind: 3 * 4 = 12. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayLaunch, bind) == 12, "netplay launch record");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayLaunch, session_id) == 140, "netplay launch record");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayLaunch, slot_count) == 156, "netplay launch record");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayLaunch, seat_mask) == 160, "netplay launch record");
/* seat_mask at 160 takes four bytes and values2 takes 32, which gives 196. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayLaunch, seat_map_given) == 196, "netplay launch record");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayLaunch, hub) == 240, "netplay launch record");
/* One context word and 124 functions make 125 words, or 1000 bytes. */
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCNetplayCallbacks) == 125 * 8, "netplay table: 125 words");
/* Checks at several points along the table narrow down a misplaced slot: it lies between the last
   check that holds and the first that fails. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, move_member) == 20 * 8, "netplay word 20");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, set_plan_ready) == 23 * 8, "netplay word 23");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, room_player_limit) == 36 * 8, "netplay word 36");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, cancel_download) == 50 * 8, "netplay word 50");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, swap_result) == 68 * 8, "netplay word 68");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, spectator_info) == 76 * 8, "netplay word 76");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, sign_in_message) == 95 * 8, "netplay word 95");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, player_name_rejected) == 97 * 8, "netplay word 97");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, room_max_players) == 116 * 8, "netplay word 116");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, enter_online) == 120 * 8, "netplay word 120");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCNetplayCallbacks, enter_lobby_view) == 124 * 8, "netplay word 124");
/* Game description: offsets follow from the widths and gaps of the layout. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, msu1_patch_prompt) == 72, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, system_title) == 96, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, bios_required) == 192, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, media_word) == 200, "game info layout");
/* language_count ends at 220, so four bytes of padding come before the callback. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, disc_verify) == 224, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, tpak_inspect) == 320, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, netplay) == 400, "game info layout");
/* setup_needed occupies 424 to 427; the gap after it brings the callback to 432. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, bios_verify) == 432, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, mod_provider) == 488, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, prepare_generate) == 552, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, reserved2) == 664, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, defaults) == 712, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, assist_pad_keys) == 784, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, disc_roster) == 840, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, reserved3) == 880, "game info layout");
/* The context pointer that belongs to this callback follows directly at 992. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, bios_verify_with) == 984, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, netplay_view_notify) == 1048, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, assist_pad_default) == 1104, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, fast_forward_scale) == 1176, "game info layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCGameInfo, mouse_device_offered) == 1208, "game info layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCGameInfo) == 1216, "game info layout");
/* Settings block: likewise. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, reserved1) == 24, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, input_source) == 40, "settings layout");
/* Two arrays of eight int32 start at 40 and end at 104; skip_launcher and msu1_enabled then fill
   the bytes up to 112. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, msu1_dir) == 112, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, pad_mode) == 624, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, bios_path) == 708, "settings layout");
/* Two 512-byte paths after bios_path: 708 + 3 * 512 = 2244. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, memcard_inserted) == 2244, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, tpak_paths) == 2380, "settings layout");
/* The path array ends at 6476, four switches take 16 bytes and mouse_source takes 4, which gives
   6496. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, mouse_sensitivity) == 6496, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, netplay_launch) == 7112, "settings layout");
/* 7112 plus the 248 bytes of the embedded launch record. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, pad_guid) == 7360, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, key_bindings) == 7752, "settings layout");
/* Two binding tables of 768 bytes each: 7752 + 1536 = 9288. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, fast_forward_speed) == 9288, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, shader_path) == 9428, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, rom_patch_crc32) == 11017, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, rewind_enabled) == 11028, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, renderer_id) == 11048, "settings layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCSettings, fast_forward_toggle) == 11180, "settings layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCSettings) == 11184, "settings layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCModAuthorLink) == 320, "mod author link layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModPackage, links) == 352, "mod package layout");
/* Eight links of 320 bytes take 2560, and 352 + 2560 = 2912. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModPackage, link_count) == 2912, "mod package layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModPackage, description) == 2916, "mod package layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModPackage, reserved) == 3876, "mod package layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModPackage, enabled) == 4132, "mod package layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModPackage, reserved2) == 4144, "mod package layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCModPackage) == 4148, "mod package layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModFeature, links) == 576, "mod feature layout");
/* The same 2560 bytes of links, here starting at 576. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModFeature, link_count) == 3136, "mod feature layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModFeature, group) == 4036, "mod feature layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModFeature, blocked_note) == 4132, "mod feature layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModFeature, enabled) == 4388, "mod feature layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModFeature, channel) == 4408, "mod feature layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModFeature, forces_vsync_off) == 4416, "mod feature layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCModFeature) == 4420, "mod feature layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModOption, value) == 832, "mod option layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModOption, kind) == 1088, "mod option layout");
/* kind ends at 1092 and the reserved integer takes the remaining four bytes before min. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModOption, min) == 1096, "mod option layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModOption, step) == 1112, "mod option layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModOption, choice_count) == 1120, "mod option layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCModOption) == 1128, "mod option layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCModChoice) == 256, "mod choice layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModVersion, removable) == 36, "mod version layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCModVersion) == 40, "mod version layout");
/* 4 bytes of severity and 192 of title. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModDiagnostic, text) == 196, "mod diagnostic layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModDiagnostic, other_feature) == 804, "mod diagnostic layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCModDiagnostic) == 900, "mod diagnostic layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModResource, path) == 736, "mod resource layout");
/* From path at 736: 1024 + 256 + 128 + 128 = 1536 bytes of text, giving 2272. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModResource, required) == 2272, "mod resource layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModResource, format) == 2280, "mod resource layout");
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCModResource) == 2344, "mod resource layout");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModProvider, error) == 13 * 8, "mod provider: word 13");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModProvider, package_extension) == 22 * 8, "mod provider: word 22");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModProvider, warning_get) == 29 * 8, "mod provider: word 29");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModProvider, hide_hidden_features) == 30 * 8, "mod provider: word 30");
/* Confirms that the two flags split one word, with async_commit in its upper-addressed half. */
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModProvider, async_commit) == 30 * 8 + 4, "mod provider: word 30");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModProvider, prepare) == 31 * 8, "mod provider: word 31");
DEDUZO_LAUNCHER_ASSERT(offsetof(DeduzoLauncherCModProvider, feature_set_quick) == 33 * 8, "mod provider: word 33");
/* Words 0 to 33 make 272 bytes; a slot added at the end needs this number raised as well. */
DEDUZO_LAUNCHER_ASSERT(sizeof(DeduzoLauncherCModProvider) == 34 * 8, "mod provider: 34 words");
#undef DEDUZO_LAUNCHER_ASSERT

#endif /* DEDUZO_LAUNCHER_C_H */
