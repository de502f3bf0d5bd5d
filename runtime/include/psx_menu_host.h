/* The boundary between the game host and an in-game menu provider: the live
   video settings record they exchange, the host's callback table handed to
   the provider when it attaches (version 1) and the provider's own table.
   Plain C records of function pointers; callbacks answer with 32-bit
   integers and never let an exception out. */
#ifndef PSX_MENU_HOST_H
#define PSX_MENU_HOST_H

#include <stdint.h>

#include "deduzo_launcher_c.h"

#ifdef __cplusplus
extern "C" {
#endif

union PsxEvent;
struct PsxSdlWindow;

/* The video settings the in-game menu reads and asks for. */
typedef struct PsxHostVideoSettings {
    int32_t fullscreen; /* 0 windowed, 1 borderless desktop, 2 exclusive */
    int32_t frame_generation;
    int32_t renderer; /* 0 software, 1 OpenGL, 2 Vulkan */
    int32_t internal_resolution; /* 1 native, 2..8640 lines, -1 display, -2 dynamic */
    int32_t internal_scale;
    int32_t render_thread;
    int32_t present_thread;
    int32_t supersample_milli; /* 1000..4000 */
} PsxHostVideoSettings;

/* Restart bits of a requested change: what takes effect only at the next
   launch, and a refusal while netplay runs. */
#define PSX_VIDEO_RESTART_RENDERER 0x1u
#define PSX_VIDEO_RESTART_SCALE 0x2u
#define PSX_VIDEO_RESTART_THREADS 0x4u
#define PSX_VIDEO_REFUSED_NETPLAY 0x80000000u

/* Live-change bits. */
#define PSX_VIDEO_LIVE_FULLSCREEN 0x01u
#define PSX_VIDEO_LIVE_FRAME_GENERATION 0x40u
#define PSX_VIDEO_LIVE_RESOLUTION 0x80u

#define PSX_MENU_HOST_VERSION 1
#define PSX_MENU_PROVIDER_VERSION 1

typedef struct PsxMenuHost {
    int32_t version;
    int (*set_paused)(int paused);
    int (*netplay_active)(void);
    void (*video_get)(PsxHostVideoSettings* out);
    int (*video_apply)(const PsxHostVideoSettings* settings);
    int (*mod_set)(const char* package, const char* feature, const char* option, const char* value);
    void (*reload_bindings)(void);
    void (*request_exit)(int kind); /* 0 quit, 1 back to the launcher, 2 relaunch */
    int (*disc_count)(void);
    int (*disc_mounted)(void);
    const char* (*disc_path)(int disc);
    int (*disc_insert)(int disc);
    void (*launcher_game_info)(DeduzoLauncherCGameInfo* out);
    void (*launcher_settings_get)(DeduzoLauncherCSettings* out);
    int (*launcher_settings_apply)(const DeduzoLauncherCSettings* settings);
    const char* assets_dir;
    int32_t default_selection;
} PsxMenuHost;

typedef struct PsxMenuProvider {
    int32_t version;
    const char* name;
    void* user;
    int (*attach)(void* user, struct PsxSdlWindow* window, void* gl_context, const PsxMenuHost* host);
    int (*event)(void* user, const union PsxEvent* event);
    int (*is_open)(void* user);
    void (*set_open)(void* user, int open);
    void (*draw)(void* user, int width, int height);
    void (*detach)(void* user);
} PsxMenuProvider;

#ifdef __cplusplus
}
#endif

#endif /* PSX_MENU_HOST_H */
