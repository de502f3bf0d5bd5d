// The on-screen display on the SDL software path: the text box, the volume
// bar and the in-game menu's image drawn over the game picture, each from
// its own streaming texture, re-made only when its size or the renderer
// changes.
#include "host/menu/host_osd.h"

#include "host/menu/runtime_menu.h"

namespace {

struct Texture {
    PsxSdlTexture* texture;
    PsxSdlRenderer* renderer;
    int w, h;
};

struct SdlOverlay {
    PsxSdlRenderer* renderer;
    Texture text, volume, menu;
};
SdlOverlay s_sdl;

void draw_image(PsxSdlRenderer* renderer, Texture& t, const uint32_t* pixels, int w, int h, const PsxFRect& dst)
{
    if (t.texture && (t.renderer != renderer || t.w != w || t.h != h)) {
        // a texture of another renderer went with that renderer
        if (t.renderer == renderer) psx_sdl_destroy_texture(t.texture);
        t = Texture{};
    }
    if (!t.texture) {
        t.texture = psx_sdl_create_streaming_texture(renderer, w, h);
        if (!t.texture) return; // tried again next frame
        t.renderer = renderer;
        t.w = w;
        t.h = h;
    }
    const PsxRect all{0, 0, w, h};
    psx_sdl_update_texture(t.texture, &all, pixels, w * 4);
    const PsxFRect src{0, 0, float(w), float(h)};
    psx_sdl_render_texture(renderer, t.texture, &src, &dst);
}

// The logical size when one is set, else the output's; 640 x 480 for sides
// SDL cannot tell.
void output_size(PsxSdlRenderer* renderer, int* w, int* h)
{
    psx_sdl_get_render_logical_presentation(renderer, w, h);
    if (*w <= 0 || *h <= 0) psx_sdl_get_render_output_size(renderer, w, h);
    if (*w < 1) *w = 640;
    if (*h < 1) *h = 480;
}

} // namespace

extern "C" void host_osd_draw_sdl(PsxSdlRenderer* renderer)
{
    if (!renderer) return;
    s_sdl.renderer = renderer;
    int W = 0, H = 0;
    output_size(renderer, &W, &H);
    const int k = H < 480 ? 1 : (H / 480 < 8 ? H / 480 : 8);
    const int m = 8 * k;
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    if (host_osd_image(&pixels, &w, &h))
        draw_image(renderer, s_sdl.text, pixels, w, h, PsxFRect{float(m), float(m), float(k * w), float(k * h)});
    if (host_osd_volume_image(&pixels, &w, &h)) {
        const int x = m + k * 32 < W ? W - k * 32 - m : m;
        const int y = k * 240 < H ? (H - k * 240) / 2 : m;
        draw_image(renderer, s_sdl.volume, pixels, w, h, PsxFRect{float(x), float(y), float(k * 32), float(k * 240)});
    }
    // nothing shown any more: this frame is the clean one
    host_osd_present_done();
    if (psx_host_menu_overlay_image(&pixels, &w, &h))
        draw_image(renderer, s_sdl.menu, pixels, w, h, PsxFRect{0, 0, float(W), float(H)});
}
