// SDL3-shaped window, renderer and texture calls over SDL2.
#include "platform/psx_sdl_video.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// Wraps SDL2's window, renderer and texture calls behind opaque pointers that are the SDL objects
// themselves, merely cast. Control normally runs from video init to a window, then a renderer on
// it, then textures made by that renderer; each frame clears, copies and presents. SDL2's
// zero-for-success results are turned into 1 for success, and null handles are refused before SDL
// sees them. Apart from the cached base path, the state lives in SDL, including the render driver
// hint and the logical size that pixel readback briefly changes.
SDL_Window* win(PsxSdlWindow* w) { return reinterpret_cast<SDL_Window*>(w); }
SDL_Renderer* ren(PsxSdlRenderer* r) { return reinterpret_cast<SDL_Renderer*>(r); }
SDL_Texture* tex(PsxSdlTexture* t) { return reinterpret_cast<SDL_Texture*>(t); }

// Translates flag by flag, so bits not listed here are dropped. The minimized and input-focus
// flags are among them: they are reported by psx_sdl_get_window_flags but have no effect on
// creation.
uint32_t to_sdl2_window_flags(uint32_t f)
{
    uint32_t out = 0;
    if (f & PSX_WINDOW_FULLSCREEN) out |= SDL_WINDOW_FULLSCREEN;
    if (f & PSX_WINDOW_OPENGL) out |= SDL_WINDOW_OPENGL;
    if (f & PSX_WINDOW_HIDDEN) out |= SDL_WINDOW_HIDDEN;
    if (f & PSX_WINDOW_RESIZABLE) out |= SDL_WINDOW_RESIZABLE;
    if (f & PSX_WINDOW_BORDERLESS) out |= SDL_WINDOW_BORDERLESS;
    if (f & PSX_WINDOW_MAXIMIZED) out |= SDL_WINDOW_MAXIMIZED;
    if (f & PSX_WINDOW_HIGH_PIXEL_DENSITY) out |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (f & PSX_WINDOW_VULKAN) out |= SDL_WINDOW_VULKAN;
    return out;
}

int ok(int sdl2_result) { return sdl2_result == 0 ? 1 : 0; }

} // namespace

extern "C" {

int psx_sdl_video_init(char* err, uint32_t err_size)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return 1;
    // snprintf cuts a long message to err_size and still terminates it.
    if (err && err_size) snprintf(err, err_size, "%s", SDL_GetError());
    return 0;
}

// SDL counts subsystem starts, so each successful init needs one matching quit.
void psx_sdl_video_quit(void) { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

const char* psx_sdl_video_driver(void)
{
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

const char* psx_sdl_get_error(void) { return SDL_GetError(); }

uint64_t psx_sdl_get_ticks(void) { return SDL_GetTicks64(); }
void psx_sdl_delay(uint32_t ms) { SDL_Delay(ms); }

// The static is filled on the first call only, and the returned pointer stays valid because the
// string is never changed afterwards. A null from SDL is kept as an empty string.
const char* psx_sdl_get_base_path(void)
{
    // SDL2 hands out a fresh allocation each time; SDL3 keeps one string.
    static const std::string path = [] {
        std::string s;
        if (char* p = SDL_GetBasePath()) {
            s = p;
            // SDL allocated the text, so SDL_free must release it, after the copy is made.
            SDL_free(p);
        }
        return s;
    }();
    return path.c_str();
}

PsxSdlWindow* psx_sdl_create_window(const char* title, int w, int h, uint32_t flags)
{
    SDL_Window* w2 = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                      to_sdl2_window_flags(flags));
    return reinterpret_cast<PsxSdlWindow*>(w2);
}

void psx_sdl_destroy_window(PsxSdlWindow* window)
{
    if (window) SDL_DestroyWindow(win(window));
}

uint32_t psx_sdl_get_window_flags(PsxSdlWindow* window)
{
    if (!window) return 0;
    const uint32_t f = SDL_GetWindowFlags(win(window));
    uint32_t out = 0;
    // SDL2's desktop fullscreen flag contains this bit too, so both kinds of fullscreen are
    // reported as one.
    if (f & SDL_WINDOW_FULLSCREEN) out |= PSX_WINDOW_FULLSCREEN;
    if (f & SDL_WINDOW_OPENGL) out |= PSX_WINDOW_OPENGL;
    if (f & SDL_WINDOW_HIDDEN) out |= PSX_WINDOW_HIDDEN;
    if (f & SDL_WINDOW_RESIZABLE) out |= PSX_WINDOW_RESIZABLE;
    if (f & SDL_WINDOW_BORDERLESS) out |= PSX_WINDOW_BORDERLESS;
    if (f & SDL_WINDOW_MINIMIZED) out |= PSX_WINDOW_MINIMIZED;
    if (f & SDL_WINDOW_MAXIMIZED) out |= PSX_WINDOW_MAXIMIZED;
    if (f & SDL_WINDOW_ALLOW_HIGHDPI) out |= PSX_WINDOW_HIGH_PIXEL_DENSITY;
    if (f & SDL_WINDOW_INPUT_FOCUS) out |= PSX_WINDOW_INPUT_FOCUS;
    if (f & SDL_WINDOW_VULKAN) out |= PSX_WINDOW_VULKAN;
    return out;
}

int psx_sdl_get_window_size(PsxSdlWindow* window, int* w, int* h)
{
    int ww = 0, hh = 0;
    if (window) SDL_GetWindowSize(win(window), &ww, &hh);
    // The outputs are written even without a window, as 0 x 0, so callers never read stale sizes.
    if (w) *w = ww;
    if (h) *h = hh;
    return window ? 1 : 0;
}

int psx_sdl_set_window_title(PsxSdlWindow* window, const char* title)
{
    if (!window) return 0;
    SDL_SetWindowTitle(win(window), title ? title : "");
    return 1;
}

const char* psx_sdl_get_window_title(PsxSdlWindow* window)
{
    return window ? SDL_GetWindowTitle(win(window)) : "";
}

int psx_sdl_set_window_icon_rgba32(PsxSdlWindow* window, const uint8_t* pixels, int w, int h, int pitch)
{
    // A row needs four bytes per pixel: a 16-pixel-wide icon requires a pitch of at least 64. A
    // larger pitch is accepted for padded rows.
    if (!window || !pixels || w < 1 || h < 1 || pitch < w * 4) return 0;
    // The surface borrows the caller's pixels, so freeing it below leaves them alone; the
    // const_cast only satisfies SDL's signature.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), w, h, 32, pitch,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return 0;
    SDL_SetWindowIcon(win(window), s);
    SDL_FreeSurface(s);
    return 1;
}

PsxSdlRenderer* psx_sdl_create_renderer(PsxSdlWindow* window, const char* name)
{
    if (!window) return nullptr;
    // The hint must be set before the renderer is created. It is global to SDL, so a later call
    // with a null or empty name still sees the last one.
    if (name && *name) SDL_SetHint(SDL_HINT_RENDER_DRIVER, name);
    return reinterpret_cast<PsxSdlRenderer*>(SDL_CreateRenderer(win(window), -1, 0));
}

void psx_sdl_destroy_renderer(PsxSdlRenderer* renderer)
{
    if (renderer) SDL_DestroyRenderer(ren(renderer));
}

const char* psx_sdl_get_renderer_name(PsxSdlRenderer* renderer)
{
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(ren(renderer), &info) != 0 || !info.name) return "";
    return info.name;
}

int psx_sdl_set_render_vsync(PsxSdlRenderer* renderer, int vsync)
{
    // Any nonzero vsync, negative values included, becomes plain vsync on.
    return renderer ? ok(SDL_RenderSetVSync(ren(renderer), vsync ? 1 : 0)) : 0;
}

int psx_sdl_set_render_logical_presentation(PsxSdlRenderer* renderer, int w, int h, int mode)
{
    if (!renderer) return 0;
    // A logical size of 0 x 0 is how SDL2 switches logical scaling off.
    if (mode == PSX_LOGICAL_PRESENTATION_DISABLED) return ok(SDL_RenderSetLogicalSize(ren(renderer), 0, 0));
    // With integer scaling off, the picture grows by any fraction that fits: 320 x 240 on a 1000 x
    // 800 output scales by 3.125 to 1000 x 750, with bars above and below. Every mode except
    // disabled gets this letterboxing.
    SDL_RenderSetIntegerScale(ren(renderer), SDL_FALSE);
    return ok(SDL_RenderSetLogicalSize(ren(renderer), w, h));
}

int psx_sdl_get_render_output_size(PsxSdlRenderer* renderer, int* w, int* h)
{
    int ww = 0, hh = 0;
    const int r = renderer ? ok(SDL_GetRendererOutputSize(ren(renderer), &ww, &hh)) : 0;
    if (w) *w = ww;
    if (h) *h = hh;
    return r;
}

int psx_sdl_get_render_logical_presentation(PsxSdlRenderer* renderer, int* w, int* h)
{
    int ww = 0, hh = 0;
    if (renderer) SDL_RenderGetLogicalSize(ren(renderer), &ww, &hh);
    if (w) *w = ww;
    if (h) *h = hh;
    return renderer ? 1 : 0;
}

int psx_sdl_set_render_draw_color(PsxSdlRenderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return renderer ? ok(SDL_SetRenderDrawColor(ren(renderer), r, g, b, a)) : 0;
}

int psx_sdl_render_clear(PsxSdlRenderer* renderer) { return renderer ? ok(SDL_RenderClear(ren(renderer))) : 0; }

int psx_sdl_render_texture(PsxSdlRenderer* renderer, PsxSdlTexture* texture, const PsxFRect* src,
                           const PsxFRect* dst)
{
    if (!renderer || !texture) return 0;
    // SDL2 takes the source in whole texels.
    SDL_Rect s;
    // The casts drop fractions, so a source x of 10.7 starts at texel 10; the destination keeps
    // its fractions. A null src means the whole texture, and a null dst the whole target.
    if (src) s = SDL_Rect{(int)src->x, (int)src->y, (int)src->w, (int)src->h};
    SDL_FRect d;
    if (dst) d = SDL_FRect{dst->x, dst->y, dst->w, dst->h};
    return ok(SDL_RenderCopyF(ren(renderer), tex(texture), src ? &s : nullptr, dst ? &d : nullptr));
}

int psx_sdl_render_present(PsxSdlRenderer* renderer)
{
    if (!renderer) return 0;
    SDL_RenderPresent(ren(renderer));
    return 1;
}

int psx_sdl_render_read_rgb24(PsxSdlRenderer* renderer, PsxRgbPixels* out)
{
    if (!out) return 0;
    *out = PsxRgbPixels{0, 0, nullptr};
    if (!renderer) return 0;
    SDL_Renderer* r = ren(renderer);
    // SDL2 reads the logical viewport only; SDL3 reads the whole target.
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(r, &lw, &lh);
    // Dropped for the read and put back at the end, on success and failure alike; returning early
    // in between would leave later frames unscaled.
    if (lw && lh) SDL_RenderSetLogicalSize(r, 0, 0);
    int w = 0, h = 0;
    int result = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) == 0 && w > 0 && h > 0) {
        // Widening to size_t before multiplying keeps the byte count out of int arithmetic. A 640
        // x 480 target takes 921600 bytes, with 1920 per row.
        uint8_t* buf = static_cast<uint8_t*>(malloc((size_t)w * (size_t)h * 3u));
        if (buf && SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB24, buf, w * 3) == 0) {
            *out = PsxRgbPixels{w, h, buf};
            result = 1;
        } else {
            // Reached when either the allocation or the read fails; free accepts the null of the
            // first case.
            free(buf);
        }
    }
    if (lw && lh) SDL_RenderSetLogicalSize(r, lw, lh);
    return result;
}

void psx_sdl_free_rgb(PsxRgbPixels* pixels)
{
    if (!pixels) return;
    // Pairs with the malloc in psx_sdl_render_read_rgb24. Clearing the struct afterwards makes a
    // second call on it harmless.
    free(pixels->rgb);
    *pixels = PsxRgbPixels{0, 0, nullptr};
}

PsxSdlTexture* psx_sdl_create_streaming_texture(PsxSdlRenderer* renderer, int w, int h)
{
    if (!renderer) return nullptr;
    // ARGB8888 describes the 32-bit value, so on a little-endian machine the bytes lie in memory
    // as B, G, R, A.
    return reinterpret_cast<PsxSdlTexture*>(
        SDL_CreateTexture(ren(renderer), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h));
}

void psx_sdl_destroy_texture(PsxSdlTexture* texture)
{
    if (texture) SDL_DestroyTexture(tex(texture));
}

int psx_sdl_update_texture(PsxSdlTexture* texture, const PsxRect* rect, const void* pixels, int pitch)
{
    if (!texture || !pixels) return 0;
    SDL_Rect r;
    if (rect) r = SDL_Rect{rect->x, rect->y, rect->w, rect->h};
    // pitch is the byte length of a row in pixels, not in the texture; a null rect updates the
    // whole texture.
    return ok(SDL_UpdateTexture(tex(texture), rect ? &r : nullptr, pixels, pitch));
}

int psx_sdl_set_texture_scale_mode(PsxSdlTexture* texture, int mode)
{
    if (!texture) return 0;
    // Any mode other than linear selects nearest.
    return ok(SDL_SetTextureScaleMode(tex(texture), mode == PSX_SCALEMODE_LINEAR ? SDL_ScaleModeLinear
                                                                                  : SDL_ScaleModeNearest));
}

} // extern "C"
