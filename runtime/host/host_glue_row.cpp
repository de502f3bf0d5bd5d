// The neutral row of the host glue's frame-side calls.
#include "host/host_glue_row.h"

#include "host/frame_pacing.h"

namespace {

int no() { return 0; }
void defaults(PsxHostVideoSettings* out)
{
    if (out) *out = PsxHostVideoSettings{0, 0, g_video_renderer, 0, 1, 0, 0, 1000};
}
void applied(int32_t* ir, int32_t* ss)
{
    if (ir) *ir = 0;
    if (ss) *ss = 1000;
}
SDL_Window* no_window() { return nullptr; }
void* no_context() { return nullptr; }
int no_size(int* w, int* h)
{
    if (w) *w = 0;
    if (h) *h = 0;
    return 0;
}
const char* no_title() { return ""; }
void ignore_title(const char*) {}
int ref_lines() { return 240; }
int min_lines() { return 720; }
void nothing() {}

const HostGlueRow kNeutral = {
    no, defaults, defaults, applied, no_window, no_context, no_size, no, no_title, ignore_title,
    no, no, ref_lines, no, no, min_lines, nothing,
};

const HostGlueRow* s_row = &kNeutral;

} // namespace

const HostGlueRow* host_glue_row(void) { return s_row; }
void host_glue_row_set(const HostGlueRow* row) { s_row = row ? row : &kNeutral; }
const HostGlueRow* host_glue_row_neutral(void) { return &kNeutral; }
