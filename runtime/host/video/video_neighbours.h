// What the live video settings, the internal resolution and the display
// aspect call in layers that are not part of this build yet: the mod
// runtime's host-enhancement requests, the OpenGL renderer's live rescale
// and the widescreen layer's configuration. The neutral row answers as a
// build without them: nothing requested, no live rescale, a widescreen
// layer that takes every setting and draws the whole view. Their owners
// install their own row; the OpenGL and Vulkan calls the frame already
// makes are the presenters' rows (host/present/).
#pragma once
#include <stdint.h>

// The mods' host-enhancement requests; -1 in a choice means "not asked".
typedef struct HostEnhRequests {
    struct {
        int32_t requested;
        int32_t screen;    // CRT colour kind or -1
        int32_t scanlines; // -1, 0 off, 1 on
        int32_t strength;  // percent
    } crt;
    struct {
        int32_t requested;
        int32_t smoothing; // -1, 0, 1
        int32_t texture_filter;
        int32_t fmv_filter;
    } image;
    int32_t audio_requested;
    struct {
        int32_t requested;
        int32_t depth, interval;
    } rewind;
    struct {
        int32_t requested;
        int32_t value; // lines, -1 display, -2 auto
    } resolution;
} HostEnhRequests;

typedef struct HostVideoNeighbours {
    // mod runtime
    void (*enh_requests)(HostEnhRequests* out);
    int (*mod_internal_resolution_request)(void); // 0 none
    // OpenGL renderer: the scale in force after a live rescale, 0 refused
    int (*gl_set_internal_scale_live)(int scale);
    // widescreen layer
    void (*ws_configure)(int num, int den, uint32_t anchor, int hud_sprt, int mode);
    int (*ws_local_view_only)(void);
    void (*ws_set_netplay_local_viewport)(int on, int port);
} HostVideoNeighbours;

// Never null.
const HostVideoNeighbours* host_video_neighbours(void);
// Installs a complete row; null restores the neutral one.
void host_video_neighbours_set(const HostVideoNeighbours* row);
const HostVideoNeighbours* host_video_neighbours_neutral(void);
