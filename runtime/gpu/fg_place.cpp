// Vertex placement: camera vertices follow their view's motion interpolated
// to t, object vertices their own, neighbour vertices borrow from the
// placed edge or primitive around them, and coincident vertices are welded
// so shared edges stay closed.
#include "gpu/fg_place.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns 3D motion into one screen displacement per vertex and adds it to the later frame's
// positions. Camera and object vertices are computed first, because neighbour vertices borrow from
// their displacements; welding then averages whatever shares a position, small views may be reset,
// and only then are positions and border gaps written. The stages share the dx and dy arrays,
// where zero means the vertex stays put. The affine functions give the same camera motion as a
// matrix and offset, without the per-vertex depth limit.
struct ViewMotion {
    double r[9], rt[9], t[3], tt[3];
};

void mul(const double m[9], const double p[3], double out[3])
{
    for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2];
}

void mul_transposed(const double m[9], const double p[3], double out[3])
{
    for (int c = 0; c < 3; ++c) out[c] = m[c] * p[0] + m[3 + c] * p[1] + m[6 + c] * p[2];
}

// Holds the full motion from older to later frame in r and t, and the part reached at time t in rt
// and tt. The rotation is interpolated by scaling its half angle: for a turn of 20 degrees a is
// 10, and at t = 0.5 the new quaternion has half angle 5, a turn of 10 degrees.
ViewMotion view_motion(const FgView& v, double t)
{
    ViewMotion mo;
    q_to_m(v.q, mo.r);
    const double w = v.q[0], c = std::min(std::fabs(w), 1.0), a = std::acos(c), s = std::sqrt(std::max(1 - c * c, 0.0));
    double qt[4] = {1, 0, 0, 0};
    // Dividing by s needs a usable axis; for a vanishing rotation the identity stays in place.
    if (s > 1e-9) {
        // q and -q are the same rotation, so a negative w flips the axis part to match the
        // absolute value taken above.
        const double k = (w < 0 ? -1.0 : 1.0) / s * std::sin(a * t);
        qt[0] = std::cos(a * t), qt[1] = v.q[1] * k, qt[2] = v.q[2] * k, qt[3] = v.q[3] * k;
    }
    q_to_m(qt, mo.rt);
    for (int i = 0; i < 3; ++i) mo.t[i] = v.t[i], mo.tt[i] = t * v.t[i];
    return mo;
}

bool placed(uint8_t kind) { return kind == FG_PLACE_CAMERA || kind == FG_PLACE_OBJECT; }

// Nearest integer of 16 * v (ties to even), held inside the 32-bit range.
int32_t sub_pixel(float v)
{
    const double f = std::nearbyint(double(v) * 16);
    // Written as a negation so that NaN also ends here and never reaches the integer conversion.
    if (!(f > double(INT32_MIN))) return INT32_MIN;
    if (f > double(INT32_MAX)) return INT32_MAX;
    return int32_t(f);
}

// Open addressing on sub-pixel positions; never more keys than half its size.
class PosTable {
  public:
    bool init(size_t keys)
    {
        // A power of two lets mask_ replace a modulo, and the spare half guarantees that probing
        // meets an empty slot.
        size_t size = 64;
        while (size < 2 * keys) size *= 2;
        entries_ = static_cast<Entry*>(std::calloc(size, sizeof(Entry)));
        mask_ = size - 1;
        return entries_ != nullptr;
    }
    ~PosTable() { std::free(entries_); }
    void add(int32_t kx, int32_t ky, float dx, float dy)
    {
        // Yields the key's entry or the first empty slot of its probe run; count 0 marks empty, so
        // the key is written each time.
        Entry& e = find(kx, ky);
        e.kx = kx, e.ky = ky;
        e.sx += dx, e.sy += dy;
        e.count++;
    }
    // False when nothing was added at the key.
    bool average(int32_t kx, int32_t ky, float* dx, float* dy)
    {
        const Entry& e = find(kx, ky);
        if (!e.count) return false;
        *dx = e.sx / float(e.count), *dy = e.sy / float(e.count);
        return true;
    }

  private:
    struct Entry {
        int32_t kx, ky;
        float sx, sy;
        uint32_t count;
    };
    Entry& find(int32_t kx, int32_t ky)
    {
        size_t slot = (uint32_t(kx) * 73856093u ^ uint32_t(ky) * 19349663u) & mask_;
        while (entries_[slot].count && (entries_[slot].kx != kx || entries_[slot].ky != ky)) slot = (slot + 1) & mask_;
        return entries_[slot];
    }
    Entry* entries_ = nullptr;
    size_t mask_ = 0;
};

bool finite2(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

struct Work {
    const FgPrimList* list;
    const FgVertexPlace* places;
    float* dx;
    float* dy;
    uint32_t n;  // vertices
    // Vertex i is corner i % 3 of primitive i / 3: vertex 7 is corner 1 of primitive 2.
    float sx(uint32_t i) const { return list->prims[i / 3].sx[i % 3]; }
    float sy(uint32_t i) const { return list->prims[i / 3].sy[i % 3]; }
};

// Neighbour vertices lying within 0.75 px of a placed edge take the edge's
// displacement at their position along it; true for those found.
void edge_neighbours(const Work& w, std::vector<uint8_t>& found)
{
    // The grid has 16 px cells and spans all vertices with usable coordinates, so every listed
    // neighbour vertex falls inside it.
    int64_t cx0 = INT64_MAX, cy0 = INT64_MAX, cx1 = INT64_MIN, cy1 = INT64_MIN;
    auto cell = [](float v) { return int64_t(std::floor(double(v) * 0.0625)); };
    const double kLimit = 1 << 30;
    for (uint32_t i = 0; i < w.n; ++i) {
        const double x = std::floor(double(w.sx(i)) * 0.0625), y = std::floor(double(w.sy(i)) * 0.0625);
        // The limit also drops NaN and keeps the product gw * gh below within 64 bits.
        if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit)) continue;
        cx0 = std::min(cx0, int64_t(x)), cx1 = std::max(cx1, int64_t(x));
        cy0 = std::min(cy0, int64_t(y)), cy1 = std::max(cy1, int64_t(y));
    }
    if (cx0 > cx1) return;
    const int64_t gw = cx1 - cx0 + 1, gh = cy1 - cy0 + 1;
    if (gw * gh > INT32_MAX) return;
    std::vector<int32_t> head, next;
    try {
        head.assign(size_t(gw * gh), -1);
        next.assign(w.n, -1);
        // Sized last, so a failed allocation leaves found empty, which mean_neighbours reads as no
        // vertex found on an edge.
        found.assign(w.n, 0);
    } catch (...) {
        return;
    }
    std::vector<float> best(w.n, 0.75f);
    for (uint32_t i = 0; i < w.n; ++i) {
        if (w.places[i].kind != FG_PLACE_NEIGHBOUR) continue;
        const double x = std::floor(double(w.sx(i)) * 0.0625), y = std::floor(double(w.sy(i)) * 0.0625);
        if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit)) continue;
        const size_t c = size_t((int64_t(y) - cy0) * gw + (int64_t(x) - cx0));
        // Each cell heads a linked list threaded through next; -1 ends it.
        next[i] = head[c];
        head[c] = int32_t(i);
    }
    for (uint32_t p = 0; p < w.list->length; ++p) {
        for (int e = 0; e < 3; ++e) {
            const uint32_t ia = 3 * p + e, ib = 3 * p + (e + 1) % 3;
            if (!placed(w.places[ia].kind) || !placed(w.places[ib].kind)) continue;
            const float ax = w.sx(ia), ay = w.sy(ia), ex = w.sx(ib) - ax, ey = w.sy(ib) - ay;
            const float len2 = ex * ex + ey * ey;
            // An edge shorter than one pixel gives no dependable direction to project on, and NaN
            // fails the test as well.
            if (!(len2 >= 1) || !std::isfinite(len2)) continue;
            // The box is widened by the reach of the search so a vertex just
            // across a cell border from the edge is still seen.
            const int64_t x0 = std::max(cx0, cell(std::min(ax, ax + ex) - 0.75f));
            const int64_t x1 = std::min(cx1, cell(std::max(ax, ax + ex) + 0.75f));
            const int64_t y0 = std::max(cy0, cell(std::min(ay, ay + ey) - 0.75f));
            const int64_t y1 = std::min(cy1, cell(std::max(ay, ay + ey) + 0.75f));
            // Caps the work per edge: 4096 cells are a box of 64 by 64 cells, or 1024 px each way.
            // Neighbours of a larger edge fall to the mean instead.
            if (x0 > x1 || y0 > y1 || (x1 - x0 + 1) * (y1 - y0 + 1) > 4096) continue;
            for (int64_t cy = y0; cy <= y1; ++cy)
                for (int64_t cx = x0; cx <= x1; ++cx)
                    for (int32_t v = head[size_t((cy - cy0) * gw + (cx - cx0))]; v >= 0; v = next[v]) {
                        const float vx = w.sx(uint32_t(v)) - ax, vy = w.sy(uint32_t(v)) - ay;
                        // u is the position along the edge. For an edge from (0, 0) to (10, 0) and
                        // a vertex at (4, 0.5), u is 0.4 and the distance 0.5; end displacements
                        // of 2 and 7 then give 4.
                        const float u = (vx * ex + vy * ey) / len2;
                        if (!(u > 0 && u < 1)) continue;
                        const float ox = vx - u * ex, oy = vy - u * ey;
                        const float d = std::sqrt(ox * ox + oy * oy);
                        // best starts at 0.75, so this one test enforces the reach and lets the
                        // nearest edge win; on a tie the earlier edge stays.
                        if (!(d < best[v])) continue;
                        best[v] = d;
                        found[v] = 1;
                        w.dx[v] = w.dx[ia] + (w.dx[ib] - w.dx[ia]) * u;
                        w.dy[v] = w.dy[ia] + (w.dy[ib] - w.dy[ia]) * u;
                    }
        }
    }
}

// Neighbour vertices off the edges take the mean motion of their
// primitives' placed vertices, averaged over every primitive at the same
// position. Returns the number of guesses from primitives that disagree.
uint32_t mean_neighbours(const Work& w, const std::vector<uint8_t>& found, uint32_t neighbours)
{
    PosTable table;
    // The count of neighbour vertices bounds the number of distinct keys. If the table cannot be
    // had, vertices off the edges keep zero displacement.
    if (!table.init(neighbours)) return 0;
    uint32_t guessed = 0;
    auto on_edge = [&](uint32_t i) { return !found.empty() && found[i]; };
    for (uint32_t p = 0; p < w.list->length; ++p) {
        float mx = 0, my = 0;
        int m = 0;
        for (int v = 0; v < 3; ++v) {
            const uint32_t i = 3 * p + v;
            if (placed(w.places[i].kind) && finite2(w.dx[i], w.dy[i])) mx += w.dx[i], my += w.dy[i], ++m;
        }
        // A primitive without a placed vertex contributes nothing, yet its neighbour vertices can
        // still receive a mean from another primitive at the same position.
        if (!m) continue;
        mx /= float(m), my /= float(m);
        float spread = 0;
        for (int v = 0; v < 3; ++v) {
            const uint32_t i = 3 * p + v;
            if (placed(w.places[i].kind) && finite2(w.dx[i], w.dy[i])) {
                const float ex = w.dx[i] - mx, ey = w.dy[i] - my;
                spread = std::max(spread, ex * ex + ey * ey);
            }
        }
        for (int v = 0; v < 3; ++v) {
            const uint32_t i = 3 * p + v;
            if (w.places[i].kind != FG_PLACE_NEIGHBOUR || on_edge(i)) continue;
            // spread is a squared distance from the mean. Displacements of 0 and 4 px have mean 2
            // and spread 4, so the borrowed motion counts as a guess.
            if (spread > 1) ++guessed;
            table.add(sub_pixel(w.sx(i)), sub_pixel(w.sy(i)), mx, my);
        }
    }
    // Runs after all primitives have been added, so each vertex at a position gets the same
    // complete average.
    for (uint32_t i = 0; i < w.n; ++i)
        if (w.places[i].kind == FG_PLACE_NEIGHBOUR && !on_edge(i))
            table.average(sub_pixel(w.sx(i)), sub_pixel(w.sy(i)), &w.dx[i], &w.dy[i]);
    return guessed;
}

// Vertices at the same sub-pixel position of one view move together.
void weld(const Work& w)
{
    PosTable table;
    if (!table.init(w.n)) return;
    // The view is folded into the top byte of the x key, which keeps vertices of different views
    // at one position from being welded together.
    auto kx = [&](uint32_t i) { return int32_t(uint32_t(sub_pixel(w.sx(i))) ^ (uint32_t(int32_t(w.places[i].view)) << 24)); };
    for (uint32_t i = 0; i < w.n; ++i)
        if (w.places[i].kind != FG_PLACE_UNCHANGED && finite2(w.dx[i], w.dy[i]))
            table.add(kx(i), sub_pixel(w.sy(i)), w.dx[i], w.dy[i]);
    // Sums are finished before any displacement is overwritten, and keys come from the list's
    // unmoved positions, so the result does not depend on vertex order.
    for (uint32_t i = 0; i < w.n; ++i)
        if (w.places[i].kind != FG_PLACE_UNCHANGED && finite2(w.dx[i], w.dy[i]))
            table.average(kx(i), sub_pixel(w.sy(i)), &w.dx[i], &w.dy[i]);
}

void affine(const FgCamFit* fit, int view, double t, bool older, float m[9], float c[3])
{
    const ViewMotion mo = view_motion(fit->view[view], t);
    if (older) {
        for (int i = 0; i < 9; ++i) m[i] = float(mo.rt[i]);
        for (int i = 0; i < 3; ++i) c[i] = float(mo.tt[i]);
        return;
    }
    // The older-frame form is simply rt * x + tt. From the later frame the full motion is undone
    // first, rt * transpose(r) * (x - t) + tt, so the matrix is rt * transpose(r) and the offset
    // tt minus that matrix times t.
    double md[9];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            md[3 * r + k] = mo.rt[3 * r] * mo.r[3 * k] + mo.rt[3 * r + 1] * mo.r[3 * k + 1] + mo.rt[3 * r + 2] * mo.r[3 * k + 2];
    double mt[3];
    mul(md, mo.t, mt);
    for (int i = 0; i < 9; ++i) m[i] = float(md[i]);
    for (int i = 0; i < 3; ++i) c[i] = float(mo.tt[i] - mt[i]);
}

}  // namespace

void fg_cam_place(const FgPrimList* list, FgCamFit* fit, const FgVertexPlace* places, double t, float* out_x,
                  float* out_y, FgEdgeGap* edges)
{
    const uint32_t n = 3 * list->length;
    // Filled before any exit, so a failed fit, t at or past 1, or a failed allocation leaves the
    // later frame as drawn.
    for (uint32_t i = 0; i < n; ++i) out_x[i] = list->prims[i / 3].sx[i % 3], out_y[i] = list->prims[i / 3].sy[i % 3];
    if (edges) std::memset(edges, 0, FG_MAX_VIEWS * sizeof(FgEdgeGap));
    if (!fit->ok || !(t < 1)) return;
    // NaN has already returned above; a negative t means the older frame's moment.
    if (!(t > 0)) t = 0;

    float* dx = static_cast<float*>(std::calloc(size_t(n) + 1, sizeof(float)));
    float* dy = static_cast<float*>(std::calloc(size_t(n) + 1, sizeof(float)));
    if (!dx || !dy) {
        std::free(dx), std::free(dy);
        return;
    }
    const uint32_t views = std::min<uint32_t>(fit->views, FG_MAX_VIEWS);
    ViewMotion mo[FG_MAX_VIEWS];
    for (uint32_t v = 0; v < views; ++v) mo[v] = view_motion(fit->view[v], t);

    uint32_t clamped = 0, neighbours = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const FgVertexPlace& pl = places[i];
        if (pl.kind == FG_PLACE_NEIGHBOUR) ++neighbours;
        if (!placed(pl.kind)) continue;
        const FgPrim& p = list->prims[i / 3];
        const int v = int(i % 3);
        const double pos[3] = {p.pos[v][0], p.pos[v][1], p.pos[v][2]}, h = p.h[v];
        double pt[3];
        if (pl.kind == FG_PLACE_OBJECT) {
            const double old[3] = {pl.old_x, pl.old_y, pl.old_z};
            // Straight-line motion: t = 0 gives the old position and t = 1 the present one.
            for (int k = 0; k < 3; ++k) pt[k] = old[k] + (pos[k] - old[k]) * t;
        } else {
            // A vertex without a valid view keeps zero displacement but still counts as placed
            // when neighbours borrow.
            if (pl.view < 0 || uint32_t(pl.view) >= views) continue;
            const ViewMotion& m = mo[pl.view];
            const double rel[3] = {pos[0] - m.t[0], pos[1] - m.t[1], pos[2] - m.t[2]};
            double back[3];
            // Undoes the full motion to reach the older frame's camera space, then the partial
            // motion below carries the point forward to t.
            mul_transposed(m.r, rel, back);
            mul(m.rt, back, pt);
            for (int k = 0; k < 3; ++k) pt[k] += m.tt[k];
        }
        // The depth is a divisor below; a vertex nearer than 1, or with NaN depth, stays where it
        // is.
        if (!(pos[2] >= 1)) continue;
        // Keeps a point that comes close to or behind the camera from being flung across the
        // screen. At depth 100 the floor is 25, so a moved depth of 10 is replaced by 25 and
        // counted; at depth 40 the floor is 16.
        const double floor_z = std::max(0.25 * pos[2], 16.0);
        if (floor_z > pt[2]) ++clamped;
        const double zc = std::max(floor_z, pt[2]);
        // Taking the difference of two projections cancels any constant screen offset, so the
        // result can be added straight to the recorded position.
        dx[i] = float(pt[0] * h / zc - pos[0] * h / pos[2]);
        dy[i] = float(pt[1] * h / zc - pos[1] * h / pos[2]);
    }
    fit->clamped = clamped;
    fit->guessed = 0;

    const Work w{list, places, dx, dy, n};
    if (neighbours) {
        std::vector<uint8_t> found;
        edge_neighbours(w, found);
        fit->guessed = mean_neighbours(w, found, neighbours);
    }
    // Comes after the neighbour stage so that borrowed displacements are averaged with the placed
    // ones they touch.
    weld(w);

    // Views under 15 % of the largest area stay still. Beside a 640 by 480 view the limit is 46080
    // square pixels, so one of 200 by 200 is not moved.
    if (fit->reproject && views) {
        float amax = 0, area[FG_MAX_VIEWS];
        for (uint32_t v = 0; v < views; ++v) {
            const float* a = fit->view[v].area;
            area[v] = std::max(0.0f, (a[2] - a[0]) * (a[3] - a[1]));
            amax = std::max(amax, area[v]);
        }
        for (uint32_t i = 0; i < n; ++i) {
            const int v = places[i].view;
            if (v >= 0 && uint32_t(v) < views && area[v] < 0.15f * amax) dx[i] = dy[i] = 0;
        }
    }

    for (uint32_t i = 0; i < n; ++i)
        if (finite2(dx[i], dy[i])) out_x[i] += dx[i], out_y[i] += dy[i];

    if (edges) {
        for (uint32_t i = 0; i < n; ++i) {
            const int v = places[i].view;
            if (v < 0 || uint32_t(v) >= views || places[i].kind == FG_PLACE_UNCHANGED || !std::isfinite(dx[i]))
                continue;
            const float* a = fit->view[v].area;
            const float sx = w.sx(i), sy = w.sy(i);
            FgEdgeGap& g = edges[v];
            // Only vertices within one pixel of a border, or beyond it, are measured, and the
            // widest inward pull is kept. With the left border at 0, a vertex at 0.5 moved by 3
            // leaves a gap of 3.5; outward moves leave the initial 0.
            if (a[0] + 1 >= sx) g.left = std::max(g.left, dx[i] + sx - a[0]);
            if (a[1] + 1 >= sy) g.top = std::max(g.top, dy[i] + sy - a[1]);
            if (a[2] - 1 <= sx) g.right = std::max(g.right, a[2] - (sx + dx[i]));
            if (a[3] - 1 <= sy) g.bottom = std::max(g.bottom, a[3] - (sy + dy[i]));
        }
    }
    std::free(dx), std::free(dy);
}

// Maps camera-space points of the later frame to time t. An invalid view returns 0 with m and c
// untouched.
int fg_view_affine(const FgCamFit* fit, int view, double t, float m[9], float c[3])
{
    if (!fit || view < 0 || uint32_t(view) >= std::min<uint32_t>(fit->views, FG_MAX_VIEWS)) return 0;
    affine(fit, view, t, false, m, c);
    return 1;
}

// Same contract, but the input points belong to the older frame, so at t = 0 the map is the
// identity.
int fg_view_affine_older(const FgCamFit* fit, int view, double t, float m[9], float c[3])
{
    if (!fit || view < 0 || uint32_t(view) >= std::min<uint32_t>(fit->views, FG_MAX_VIEWS)) return 0;
    affine(fit, view, t, true, m, c);
    return 1;
}
