// The runtime menu the frame loop drives (see runtime_menu.h).
#include "host/menu/runtime_menu.h"

#include "host/drive/disc_tray.h"
#include "host/menu/savestate_panel.h"
#include "host/menu/runtime_ui_render.h"

namespace {

// Wraps one menu model in file-level state: callers set the model, open it and pass inputs, and
// presenters ask for the overlay, which is drawn into one shared static image. The exported calls
// work on the same s_menu without locks, so they belong on a single thread.
constexpr int kW = 640, kH = 480;
constexpr uint32_t kBackground = 0xFF10151Cu;

struct RuntimeMenu {
    DeduzoRuntimeUi* model = nullptr;
    bool fallback = true;
};
RuntimeMenu s_menu;
uint32_t s_image[kW * kH];

} // namespace

extern "C" {

void psx_runtime_menu_set_model(DeduzoRuntimeUi* model)
{
    // The old model is closed here, so it must still be alive: swap it out before destroying it.
    // Setting the same model again leaves its menu open.
    if (s_menu.model != model) deduzo_runtime_ui_close(s_menu.model);
    s_menu.model = model;
}

DeduzoRuntimeUi* psx_runtime_menu_model(void) { return s_menu.model; }

int psx_runtime_menu_open(void)
{
    if (!s_menu.model || !s_menu.fallback || psx_disc_tray_netplay()) return 0;
    deduzo_runtime_ui_open(s_menu.model);
    deduzo_runtime_ui_set_status(s_menu.model, nullptr);
    return 1;
}

void psx_runtime_menu_close(void) { deduzo_runtime_ui_close(s_menu.model); }

int psx_runtime_menu_is_open(void) { return deduzo_runtime_ui_is_open(s_menu.model); }

void psx_runtime_menu_input(int kind, int repeat)
{
    if (kind < DEDUZO_RUI_IN_TOGGLE || kind > DEDUZO_RUI_IN_ACCEPT) return;
    deduzo_runtime_ui_handle_input(s_menu.model, uint32_t(kind), 1, repeat);
}

void psx_runtime_menu_set_fallback_enabled(int on)
{
    s_menu.fallback = on != 0;
    if (!s_menu.fallback) psx_runtime_menu_close();
}

int psx_runtime_menu_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    if (!psx_runtime_menu_is_open()) return 0;
    // The image is reused between calls, so the previous drawing is wiped first. The pointer
    // handed out stays valid, but its pixels change with the next call.
    for (uint32_t& p : s_image) p = kBackground;
    deduzo_runtime_ui_render_argb8888(s_menu.model, s_image, kW, kH, kW * 4);
    if (pixels) *pixels = s_image;
    if (width) *width = kW;
    if (height) *height = kH;
    return 1;
}

int psx_host_menu_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    if (psx_runtime_menu_overlay_image(pixels, width, height)) return 1;
    return psx_savestate_menu_overlay_image(pixels, width, height);
}

} // extern "C"
