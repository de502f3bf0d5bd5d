/* The platform settings INI of a host whose console title is "SUPER
   NINTENDO": part of its settings live in its own config.ini, read before
   the launcher's model is built and written back, key by key, only where
   the player changed a value. Every other title (the PlayStation host
   included) gets no read and no write. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The settings the file carries. */
typedef struct PlatformIniSettings {
    int32_t window_scale;        /* 1..8 */
    int32_t fullscreen;          /* 0..2 */
    int32_t ignore_aspect_ratio; /* 0/1 */
    int32_t linear_filtering;    /* 0/1 */
    int32_t output_method;       /* 0 "SDL", 1 "SDL-Software", 2 "OpenGL" */
    char shader_path[512];
    int32_t aspect;              /* 0 "4:3", 1 "8:7", 2 "1:1" */
    int32_t frame_blend;         /* 0/1 */
    int32_t vsync;               /* 1 on, 2 off, 3 adaptive */
    char renderer_id[64];
    int32_t audio_enabled;       /* 0/1 */
    int32_t audio_rate;          /* 8000..96000 */
    int32_t volume;              /* 0..100 */
    int32_t msu1_enabled;        /* 0/1 */
    char msu1_dir[512];
    int32_t skip_launcher;       /* 0/1 */
    int32_t run_ahead;           /* 0..4 */
    int32_t rewind_enabled;      /* 0/1 */
    int32_t rewind_depth;        /* 1..600 */
    int32_t rewind_interval;     /* 1..60 */
    int32_t input_source[2];     /* per player: 0 none, 1 keyboard, 2 gamepad */
    int32_t deadzone[2];         /* per player, percent */
    char pad_guid[2][40];
} PlatformIniSettings;

/* What the host's game info says of the file: its title, the file's path
   (null or empty: "config.ini") and the flags that offer the optional keys. */
typedef struct PlatformIniHost {
    const char* system_title;
    const char* config_path;
    int32_t shader_offered;
    int32_t display_aspect_offered;
    int32_t frame_blend_offered;
    int32_t vsync_offered;
    int32_t renderer_offered;
    int32_t msu1_offered;
    int32_t run_ahead_offered;
    int32_t rewind_offered;
} PlatformIniHost;

/* 1 when the title is "SUPER NINTENDO" in any case. */
int launcher_settings_supported(const PlatformIniHost* host);
/* Reads the file into `settings`; a missing file, a bad line or a value
   out of range leaves the fields as they were. */
void launcher_settings_load(PlatformIniSettings* settings, const PlatformIniHost* host);
/* Writes each offered key whose value in `current` differs from
   `run_start` (and lies in range; texts without line breaks). */
void launcher_settings_save(const PlatformIniSettings* current, const PlatformIniSettings* run_start,
                            const PlatformIniHost* host);
/* The same reading over a file's text already in memory. */
void launcher_settings_parse(PlatformIniSettings* settings, const PlatformIniHost* host, const char* text,
                             size_t size);

#ifdef __cplusplus
}
#endif
