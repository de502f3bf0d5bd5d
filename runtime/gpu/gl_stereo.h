// Stereo eye images on the OpenGL renderer: a staging pair of eye
// textures filled by stereo-eye transactions, published as a double
// buffer for presentation, with PNG dumps and capture records of the
// published pairs. GL thread, the context held.
#pragma once
#include <stdint.h>

constexpr int kGlStereoCaptures = 100;

struct GlStereoEye {
    unsigned tex, fbo;
    int w, h;
};

struct GlStereoPair {
    GlStereoEye eye[2];
    int32_t rect[4];
    int staged; // bit e: eye e captured since the last stage reset
    uint64_t sequence, stamp;
    uint8_t pose[24];
};

// 48 bytes each.
struct GlStereoCapture {
    uint64_t sequence, stamp;
    int32_t w, h;
    uint8_t pose[24];
};
static_assert(sizeof(GlStereoCapture) == 48, "capture record layout");

struct GlStereoDiag {
    uint64_t sequence, stamp, presents;
    int32_t valid, staged, mode, w, h;
};

struct GlStereo {
    GlStereoPair pair[2];
    int current; // the published pair
    int valid, mode;
    uint64_t presents;
    char dump_dir[400];
    int dump_left;
    GlStereoCapture captures[kGlStereoCaptures];
    int capture_count;
    unsigned read_tex, read_fbo;
    int read_w, read_h;
};

extern GlStereo g_gls;

// 1 when an eye image of w x h output pixels may be kept (16 bytes a
// pixel within 256 MiB).
int gl_stereo_eye_fits(int64_t w, int64_t h);

// Captures the eye when keep (1 when it was), always restores.
int gl_renderer_stereo_end(int eye, int keep);
void gl_renderer_stereo_stage_reset(void);
// Both staged eyes into w x 2h RGBA pixels (left rows first).
int gl_renderer_stereo_stage_readback_pair(int w, int h, uint8_t* rgba);
// 1 when both eyes were staged at one size and the pair is now shown.
int gl_renderer_stereo_publish(uint64_t sequence, uint64_t stamp, const void* pose24);
void gl_renderer_stereo_reset(void);
// 0 or 1 (the published pair shown); anything else refused with 0.
int gl_renderer_stereo_set_presentation(int mode);
void gl_renderer_stereo_diag(GlStereoDiag* out);
// Arms dumps of the next min(count, 100) published pairs into a folder
// under "dumps" beside the program; returns the count armed.
int gl_renderer_stereo_dump_arm(const char* dir, int count);
int gl_renderer_stereo_capture_records(GlStereoCapture* out, int n);

// The renderer's guarded VR calls (see gl_stereo_vr.cpp); in this build the
// VR layer reports itself not compiled in.
struct PsxOpenXrEyeSurface;
struct PsxOpenXrView;
struct PsxOpenXrInput;
struct PsxOpenXrHands;
int32_t psx_mod_openxr_enable(int32_t on);
uint64_t psx_mod_openxr_recenter(void);
int32_t psx_mod_openxr_quad(const void* quad);
int32_t psx_mod_openxr_surface(const PsxOpenXrEyeSurface* rec);
int32_t psx_mod_openxr_native_surface(double distance, double width, uint32_t units);
int32_t psx_mod_openxr_begin(uint32_t w, uint32_t h);
int32_t psx_mod_openxr_view(uint32_t index, PsxOpenXrView* out);
int32_t psx_mod_openxr_input(PsxOpenXrInput* rec);
int32_t psx_mod_openxr_hands(PsxOpenXrHands* rec);
int32_t psx_mod_openxr_end(int32_t submit);
// 1 when the desktop mirror follows a running VR runtime
// (PSX_VR_DESKTOP_MIRROR "0..." switches it off).
int gl_xr_mirror_active(void);
// The mirror's mode: 0 off, 1 the left eye, 2 both eyes, 3 the right eye.
int gl_xr_mirror_mode(void);

// The presenter's stereo path for the VRAM rectangle (x, y, w, h): 1 when
// the published pair is shown instead (stereo output on, the pair fresh,
// no transaction open, captured for w x h at the current scale).
int gl_stereo_present_due(int w, int h);
int gl_stereo_present(int x, int y, int w, int h);
void gl_stereo_vr_reset(void);
