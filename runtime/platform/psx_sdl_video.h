// Window, 2D renderer and streaming texture in the shape of SDL3's video
// calls, built on SDL2: what the software presentation path, the window
// icon and the frame's window upkeep use. Functions that SDL3 gives a bool
// result return 1 on success and 0 on failure (the reason from
// psx_sdl_get_error). Emulation thread, like SDL's video calls.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxSdlWindow PsxSdlWindow;
typedef struct PsxSdlRenderer PsxSdlRenderer;
typedef struct PsxSdlTexture PsxSdlTexture;

typedef struct PsxRect {
    int x, y, w, h;
} PsxRect;

typedef struct PsxFRect {
    float x, y, w, h;
} PsxFRect;

// Window flags (SDL3 values).
#define PSX_WINDOW_FULLSCREEN 0x00000001u
#define PSX_WINDOW_OPENGL 0x00000002u
#define PSX_WINDOW_HIDDEN 0x00000008u
#define PSX_WINDOW_BORDERLESS 0x00000010u
#define PSX_WINDOW_RESIZABLE 0x00000020u
#define PSX_WINDOW_MINIMIZED 0x00000040u
#define PSX_WINDOW_MAXIMIZED 0x00000080u
#define PSX_WINDOW_INPUT_FOCUS 0x00000200u
#define PSX_WINDOW_HIGH_PIXEL_DENSITY 0x00002000u
#define PSX_WINDOW_VULKAN 0x10000000u

enum { PSX_LOGICAL_PRESENTATION_DISABLED = 0, PSX_LOGICAL_PRESENTATION_LETTERBOX = 2 };
enum { PSX_SCALEMODE_NEAREST = 0, PSX_SCALEMODE_LINEAR = 1 };

// Video and event subsystems; 1 on success, else 0 with the reason in err.
int psx_sdl_video_init(char* err, uint32_t err_size);
void psx_sdl_video_quit(void);
// Name of the video driver in use, "" before the subsystem runs.
const char* psx_sdl_video_driver(void);
const char* psx_sdl_get_error(void);

// Milliseconds since SDL started, and a plain sleep.
uint64_t psx_sdl_get_ticks(void);
void psx_sdl_delay(uint32_t ms);
// The folder of the running program as SDL sees it (ends with a
// separator), "" when unknown. Kept for the process.
const char* psx_sdl_get_base_path(void);

PsxSdlWindow* psx_sdl_create_window(const char* title, int w, int h, uint32_t flags);
void psx_sdl_destroy_window(PsxSdlWindow* window);
uint32_t psx_sdl_get_window_flags(PsxSdlWindow* window);
int psx_sdl_get_window_size(PsxSdlWindow* window, int* w, int* h);
int psx_sdl_set_window_title(PsxSdlWindow* window, const char* title);
const char* psx_sdl_get_window_title(PsxSdlWindow* window);
// Sets the window icon from RGBA pixels (bytes R, G, B, A in memory) with
// the given pitch; the pixels are copied.
int psx_sdl_set_window_icon_rgba32(PsxSdlWindow* window, const uint8_t* pixels, int w, int h, int pitch);

// name: the render driver to try first (SDL3 takes it as an argument; SDL2
// as the SDL_RENDER_DRIVER hint); SDL falls back to any other driver.
PsxSdlRenderer* psx_sdl_create_renderer(PsxSdlWindow* window, const char* name);
void psx_sdl_destroy_renderer(PsxSdlRenderer* renderer);
const char* psx_sdl_get_renderer_name(PsxSdlRenderer* renderer);
int psx_sdl_set_render_vsync(PsxSdlRenderer* renderer, int vsync);
int psx_sdl_set_render_logical_presentation(PsxSdlRenderer* renderer, int w, int h, int mode);
int psx_sdl_get_render_output_size(PsxSdlRenderer* renderer, int* w, int* h);
// The logical size set by psx_sdl_set_render_logical_presentation; 0 x 0
// while none is set (the result is 0 only without a renderer).
int psx_sdl_get_render_logical_presentation(PsxSdlRenderer* renderer, int* w, int* h);
int psx_sdl_set_render_draw_color(PsxSdlRenderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
int psx_sdl_render_clear(PsxSdlRenderer* renderer);
int psx_sdl_render_texture(PsxSdlRenderer* renderer, PsxSdlTexture* texture, const PsxFRect* src,
                           const PsxFRect* dst);
int psx_sdl_render_present(PsxSdlRenderer* renderer);

// Pixels of the whole render target, rows packed, 3 bytes R, G, B each.
typedef struct PsxRgbPixels {
    int w, h;
    uint8_t* rgb;
} PsxRgbPixels;
// 1 with a buffer that psx_sdl_free_rgb releases; 0 leaves out empty.
int psx_sdl_render_read_rgb24(PsxSdlRenderer* renderer, PsxRgbPixels* out);
void psx_sdl_free_rgb(PsxRgbPixels* pixels);

// A streaming texture of 32-bit pixels 0xAARRGGBB.
PsxSdlTexture* psx_sdl_create_streaming_texture(PsxSdlRenderer* renderer, int w, int h);
void psx_sdl_destroy_texture(PsxSdlTexture* texture);
int psx_sdl_update_texture(PsxSdlTexture* texture, const PsxRect* rect, const void* pixels, int pitch);
int psx_sdl_set_texture_scale_mode(PsxSdlTexture* texture, int mode);

#ifdef __cplusplus
}
#endif
