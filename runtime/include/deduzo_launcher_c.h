/* The records that cross between the game host and the launcher: the game
   description the host fills (profile, texts, offers, tables, disc roster,
   callbacks), the settings block the host pre-fills and reads back whole,
   and the verdicts the host's callbacks write. Plain C; texts the host
   hands over by pointer live at least as long as the launcher runs. Fields
   the host does not use stay zero. */
#ifndef DEDUZO_LAUNCHER_C_H
#define DEDUZO_LAUNCHER_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Launcher results. */
#define DEDUZO_LAUNCHER_PLAY 0
#define DEDUZO_LAUNCHER_CLOSED 1
#define DEDUZO_LAUNCHER_UNAVAILABLE 2
#define DEDUZO_LAUNCHER_RELAUNCH 3
#define DEDUZO_LAUNCHER_HANDOFF 4

/* Disc verdicts. */
#define DEDUZO_DISC_VERIFIED 1
#define DEDUZO_DISC_WARNINGS 2
#define DEDUZO_DISC_REJECTED 3

typedef struct DeduzoLauncherCModProvider DeduzoLauncherCModProvider;
typedef struct DeduzoLauncherCNetplayCallbacks DeduzoLauncherCNetplayCallbacks;

typedef struct DeduzoLauncherCBiosVerify {
    int32_t usable;
    int32_t crc_mismatch;
    char message[160];
    int32_t needs_prepare;
} DeduzoLauncherCBiosVerify;

typedef struct DeduzoLauncherCDiscVerify {
    char serial[16];
    char region[8];
    int32_t iso_header;
    int32_t verdict; /* DEDUZO_DISC_* */
    int32_t track_count;
    int32_t netplay_ok;
    char toc_fp[65];
    char note[160];
    int32_t handoff; /* another regional build serves this disc */
} DeduzoLauncherCDiscVerify;

typedef struct DeduzoLauncherCMemcard {
    int32_t formatted;
    int32_t used_blocks;
    uint8_t used[15];
} DeduzoLauncherCMemcard;

typedef struct DeduzoLauncherCNetplayMatch {
    int32_t valid;
    int32_t slot;
    int32_t slots;
    uint32_t mask;
    char bind[64];
    char peer[64];
    uint32_t session;
} DeduzoLauncherCNetplayMatch;

typedef struct DeduzoLauncherCNetplayLaunch {
    int32_t valid;
    DeduzoLauncherCNetplayMatch match;
} DeduzoLauncherCNetplayLaunch;

typedef void (*DeduzoLauncherCProgressFn)(void* user, float fraction, const char* text);

typedef struct DeduzoLauncherCDisc {
    const char* path;
    const char* serial;
    const char* fingerprint;
} DeduzoLauncherCDisc;

/* The system profile of a launcher shared by several consoles. */
typedef struct DeduzoLauncherCProfile {
    const char* system_code;
    const char* system_title;
    const char* media_word;
    int32_t offer_input_source; /* per player */
    int32_t offer_analog_mode;
    int32_t bios_applies;
    int32_t offer_renderer;
    int32_t offer_vsync;
    int32_t offer_internal_resolution;
    int32_t offer_rewind;
    int32_t offer_audio_rate;
    int32_t offer_fmv_filter;
    int32_t offer_scanlines;
    int32_t offer_render_pipeline;
    int32_t offer_msu1;
    int32_t aspect_view_mode;
    int32_t display_option[4];
} DeduzoLauncherCProfile;

/* Jobs the code-generator set-up offers (generate, rebuild, toolchain,
   BIOS regeneration); each 1 on success, 0 with a sentence in error. */
typedef int (*DeduzoLauncherCJobFn)(void* user, DeduzoLauncherCProgressFn progress, void* progress_user,
                                    char* error, size_t error_size);
typedef struct DeduzoLauncherCCodegenJobs {
    void* user;
    DeduzoLauncherCJobFn generate;
    DeduzoLauncherCJobFn rebuild;
    DeduzoLauncherCJobFn ensure_toolchain;
    DeduzoLauncherCJobFn regenerate_bios;
} DeduzoLauncherCCodegenJobs;

typedef struct DeduzoLauncherCGameInfo {
    DeduzoLauncherCProfile profile;
    const char* title;
    const char* subtitle;
    const char* config_path;
    const char* keybinds_path;
    int32_t player_count;
    const char* regional_artwork;
    int32_t regional_locked;
    int32_t quick_controls;
    const char* window_icon;

    int32_t offer_bios_choice;
    int32_t offer_mouse_source;
    const char* mouse_label;
    int32_t offer_netplay;

    const char* const* renderer_labels;
    int32_t renderer_count;
    const char* shortcut_labels[4];
    int32_t shortcut_keys[4];
    int32_t shortcut_pads[4];
    int32_t direct_shortcut; /* 1-based shortcut index, 0 none */

    const DeduzoLauncherCDisc* discs;
    int32_t disc_count;

    int (*disc_verify)(const char* path, DeduzoLauncherCDiscVerify* out);
    int (*memcard_inspect)(const char* path, DeduzoLauncherCMemcard* out);
    int (*bios_verify)(const char* path, DeduzoLauncherCBiosVerify* out);
    int (*bios_prepare)(const char* path, char* error, size_t error_size, DeduzoLauncherCProgressFn progress,
                        void* user);
    const char* bios_prepare_title;
    const char* bios_prepare_text;
    const char* bios_prepare_button;
    const char* bios_prepare_progress;
    const char* bios_prepare_done;
    int (*prepare_disc)(const char* source, char* result, size_t result_size, char* error, size_t error_size);
    const char* prepare_disc_label;
    const char* prepare_disc_hint;

    DeduzoLauncherCCodegenJobs codegen;
    const DeduzoLauncherCModProvider* mods;
    const DeduzoLauncherCNetplayCallbacks* netplay;
} DeduzoLauncherCGameInfo;

typedef struct DeduzoLauncherCSettings {
    int32_t OutputMethod;
    int32_t WindowScale;
    int32_t Fullscreen;
    int32_t Widescreen;   /* 16:9 */
    int32_t Aspect16x9;   /* 16:9 */
    int32_t DisplayAspect; /* 0 4:3, 1 16:9, 2 21:9 */
    int32_t IgnoreAspectRatio;
    int32_t LinearFiltering;
    int32_t Shader;
    int32_t FrameBlend;
    int32_t RunAhead;
    int32_t EnableAudio;
    int32_t AudioFreq;
    int32_t Volume;
    int32_t SourceP1, SourceP2; /* 0 none, 1 keyboard or mouse, 2 gamepad */
    int32_t Deadzone, DeadzoneP2; /* percent */
    int32_t PadModeP1, PadModeP2;
    char GuidP1[40];
    char GuidP2[40];
    int32_t GamepadP1, GamepadP2; /* 1-based gamepad choice, 0 none */
    int32_t MouseSourceP1;
    int32_t SkipLauncher;
    int32_t Msu1Enabled;
    char Msu1Dir[260];
    char PlayerName[64];
    int32_t WindowWidth;
    int32_t Renderer;
    int32_t RenderThread;
    int32_t PresentThread;
    int32_t FrameGeneration;
    int32_t VSync; /* 1 on, 2 off, 3 adaptive */
    int32_t FrameInterpolation;
    int32_t FrameInterpolationFps;
    int32_t HotkeyPad[4]; /* rewind, save-state menu, fast forward, fast-forward toggle */
    int32_t FastForwardSpeed; /* tenths */
    int32_t FastForwardToggle;
    int32_t AutoSkipFmv;
    int32_t FastLoading;
    int32_t Language;
    char BiosPath[512];
    char MemcardDir[512];
    char Card1[512];
    char Card2[512];
    int32_t Card1Enable, Card2Enable; /* 1 on, -1 off */
    int32_t SelectedDisc;
    char DiscPath[512];
    int32_t Multitap;
    int32_t MultitapAnalog;
    int32_t RewindEnabled;
    DeduzoLauncherCNetplayMatch Netplay;
} DeduzoLauncherCSettings;

#ifdef __cplusplus
}
#endif

#endif /* DEDUZO_LAUNCHER_C_H */
