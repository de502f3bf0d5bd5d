// Texture banks of the OpenGL back end (see gl_banks.h).
#include "gpu/gl_banks.h"

#include "gpu/gl_api.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_ws_hooks.h"

namespace {

// These stubs answer until a source is installed, and again after a null row is passed in, so
// s_source is never null and its callers need no check.
int no_pixels(uint32_t, const uint16_t**, int*, int*) { return 0; }
int no_netplay() { return 0; }
const GlBankSource kNoSource = {no_pixels, no_netplay};
const GlBankSource* s_source = &kNoSource;

// One texture name for each 16-bit bank id. Zero means not created yet, and a failed creation also
// leaves zero, so the next select of that id tries again.
struct Banks {
    unsigned tex[65536];
    unsigned selected;
    int live_clut;
};
Banks s_banks;

bool allowed()
{
    const GlRenderer& r = g_glr;
    if (!r.raster_ok || !r.ctx) return false;
    return !r.cpu_auth_dual || s_source->netplay_requires_banks();
}

unsigned create(uint32_t id)
{
    const uint16_t* px = nullptr;
    int w = 0, h = 0;
    if (!s_source->pixels(id, &px, &w, &h) || !px || w < 1 || h < 1) return 0;
    // Drains errors left by earlier calls, so that the check after the upload judges this texture
    // alone.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    GLuint t = 0;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.GenTextures(1, &t);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of 16-bit texels are packed tightly: at w = 3 a row is 6 bytes, while the default
    // alignment of 4 would make GL step 8 and skew the image. The default is put back after the
    // upload.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R16UI, w, h, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT, px);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    if (gl.GetError() != GL_NO_ERROR) {
        gl.DeleteTextures(1, &t);
        return 0;
    }
    return t;
}

int select(uint32_t bank, bool live)
{
    s_banks.live_clut = 0;
    // Only the low 16 bits count: 0x10000 gives id 0, which returns to VRAM and succeeds even
    // where banks are not allowed.
    const uint32_t id = bank & 0xFFFF;
    if (id == 0) {
        s_banks.selected = 0;
        return 1;
    }
    if (!allowed()) return 0;
    if (!s_banks.tex[id]) s_banks.tex[id] = create(id);
    if (!s_banks.tex[id]) return 0;
    s_banks.selected = s_banks.tex[id];
    s_banks.live_clut = live ? 1 : 0;
    return 1;
}

int hook_select(uint32_t bank) { return gl_renderer_select_texture_bank(bank); }
int hook_select_live(uint32_t bank) { return gl_renderer_select_texture_bank_live_clut(bank); }
const GpuGlBankHooks kRow = {hook_select, hook_select_live};

} // namespace

void gl_set_bank_source(const GlBankSource* row) { s_source = row ? row : &kNoSource; }

int gl_renderer_texture_banks_supported(void) { return allowed() ? 1 : 0; }
int gl_renderer_select_texture_bank(uint32_t bank) { return select(bank, false); }
int gl_renderer_select_texture_bank_live_clut(uint32_t bank) { return select(bank, true); }
unsigned gl_selected_bank_tex(void) { return s_banks.selected; }
int gl_selected_bank_live_clut(void) { return s_banks.live_clut; }

void gl_banks_reset(void)
{
    // Names are dropped without DeleteTextures, since they died with their context. The next
    // select of a bank uploads it again.
    for (unsigned& t : s_banks.tex) t = 0;
    s_banks.selected = 0;
    s_banks.live_clut = 0;
}

void gl_banks_install(int on) { gpu_set_gl_bank_hooks(on ? &kRow : nullptr); }
