// The deferred draw queue (see gl_hires_queue.h): entries in submission
// order, their vertices in one growing store; replay draws every entry
// into each tile it meets, then the wide entries, target by target.
#include "gpu/gl_hires_queue.h"

#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_state.h"
#include "gpu/gl_textured.h"

GlHq g_glhq;

namespace {

// Past this many floats (64 MiB) the queue is drawn before it grows.
constexpr size_t kMaxFloats = (size_t)16 << 20;

int floats_of(int kind) { return kind == GL_WIDE_TEX ? kGlTexFloats : kGlFlatFloats; }

bool queue_on()
{
    GlHq& q = g_glhq;
    if (q.wide_queue < 0) q.wide_queue = psx_switch(PSX_SW_GL_WIDE_QUEUE) ? 1 : 0;
    return q.wide_queue != 0;
}

// Whether a batch's passes wait for the next flush point: always when they
// reach window tiles, else triangle batches for the wide surface while the
// switch allows it.
bool deferred(const GlHqEntry& e)
{
    if (e.primitive != GL_TRIANGLES) return false;
    if (e.tiles.run) return true;
    return e.wide.run && queue_on() && g_glw.ablate == 0;
}

bool enqueue(const GlHqEntry& e, const float* v)
{
    GlHq& q = g_glhq;
    const size_t need = (size_t)e.count * (size_t)floats_of(e.kind);
    if (q.vn + need > kMaxFloats && q.n) hiw_flush_queue();
    if (q.n == q.cap) {
        const int cap = q.cap ? q.cap * 2 : 256;
        GlHqEntry* grown = static_cast<GlHqEntry*>(realloc(q.e, sizeof(GlHqEntry) * (size_t)cap));
        if (!grown) return false;
        q.e = grown, q.cap = cap;
    }
    if (q.vn + need > q.vcap) {
        size_t cap = q.vcap ? q.vcap : 65536;
        while (cap < q.vn + need) cap *= 2;
        float* grown = static_cast<float*>(realloc(q.v, sizeof(float) * cap));
        if (!grown) return false;
        q.v = grown, q.vcap = cap;
    }
    memcpy(q.v + q.vn, v, need * sizeof(float));
    GlHqEntry& o = q.e[q.n++];
    o = e;
    o.first = q.vn;
    q.vn += need;
    q.cmds++;
    return true;
}

// The program, vertices and textures of an entry, as its batch had them.
void bind_entry(const GlHqEntry& e, const float* v)
{
    const GlRenderer& r = g_glr;
    gl_blend_off();
    if (e.kind == GL_WIDE_TEX) {
        gl.UseProgram(r.p.tex);
        gl.Uniform1i(r.p.uMaskset, e.set_mask);
        gl.Uniform1i(r.p.tex_uBcls, 0);
        gl.Uniform1i(r.p.uSemipass, 0);
        gl.ActiveTexture(GL_TEXTURE2);
        gl.BindTexture(GL_TEXTURE_2D, e.hd_texture);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, e.palette);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, e.texture);
        gl.BindVertexArray(r.tex_vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, r.tex_vbo);
    } else {
        gl.UseProgram(r.p.geo);
        gl.Uniform1i(r.p.geo_uBlend, e.blend);
        gl.BindVertexArray(r.geo_vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, r.geo_vbo);
    }
    gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)((size_t)e.count * (size_t)floats_of(e.kind) * sizeof(float)), v,
                  GL_STREAM_DRAW);
}

void unbind()
{
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE2);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl_unbind_all();
}

void draw_tiles(const GlHqEntry& e, const float* v)
{
    if (!e.tiles.run) return;
    bind_entry(e, v);
    gl_hiw_pass_draw(e.tiles, e.kind == GL_WIDE_FLAT, e.count, e.primitive, e.set_mask, e.check_mask);
}

void draw_wide(const GlHqEntry& e, const float* v)
{
    if (!e.wide.run) return;
    bind_entry(e, v);
    gl_wide_pass_draw(e.wide, e.count, e.primitive, e.set_mask, e.check_mask);
}

} // namespace

void gl_hq_reset(void)
{
    free(g_glhq.e);
    free(g_glhq.v);
    g_glhq = GlHq{};
}

void gl_hq_submit(const GlHqEntry& e, const float* v)
{
    if (!e.tiles.run && !e.wide.run) return;
    if (deferred(e) && enqueue(e, v)) return;
    if (g_glhq.n) hiw_flush_queue();
    g_glhq.direct++;
    draw_wide(e, v);
    draw_tiles(e, v);
    unbind();
}

void hiw_flush_queue(void)
{
    GlHq& q = g_glhq;
    if (!q.n || q.replaying) return;
    q.replaying = 1;
    q.flushes++;
    // entry by entry into the tiles (each pass binds the tiles it meets),
    // then the wide entries
    for (int i = 0; i < q.n; i++) draw_tiles(q.e[i], q.v + q.e[i].first);
    for (int i = 0; i < q.n; i++) draw_wide(q.e[i], q.v + q.e[i].first);
    unbind();
    q.n = 0;
    q.vn = 0;
    q.replaying = 0;
}
