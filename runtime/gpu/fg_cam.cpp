// Camera fit: pairs the source vertices of two frame lists per view, finds
// the rigid motion most of them agree on (random 3-point samples, each
// solved in closed form by absolute orientation, then refined on the
// inliers), checks that the motion is plausible for a camera, and marks how
// each vertex of the later list is to be placed.
#include "gpu/fg_cam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kOutOfMemory = "out of memory";
const char* const kFewPairs = "few pairs";
const char* const kNoCamera = "no consistent camera";
const char* const kFewInliers = "few inliers";
const char* const kTurned = "camera turned too far";
const char* const kMoved = "camera moved too far";
const char* const kTooManyViews = "too many views";
const char* const kNoProjections = "no projections";

// Maps list-A positions to list-B positions. q is a unit quaternion with the scalar first and m
// its row-major matrix; whoever changes q must rebuild m, because the transforms use m alone.
struct Motion {
    double q[4] = {1, 0, 0, 0};
    double t[3] = {0, 0, 0};
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// src ascending; equal sources by x, then y, then z.
bool src_cmp(const FgSourceItem& a, const FgSourceItem& b)
{
    if (a.src != b.src) return a.src < b.src;
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
}

bool same_item(const FgSourceItem& a, const FgSourceItem& b)
{
    // Exact float comparison, meant for copies of one vertex shared by several triangles. h is
    // left out, here and in src_cmp, so lookups work without knowing it.
    return a.src == b.src && a.x == b.x && a.y == b.y && a.z == b.z;
}

// items has room for 3 * length records.
uint32_t gather(const FgPrimList* list, uint32_t view_key, FgSourceItem* items)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < list->length; ++i) {
        const FgPrim& p = list->prims[i];
        if (p.view_key != view_key) continue;
        for (int v = 0; v < 3; ++v)
            if (p.src[v]) items[n++] = {p.src[v], p.pos[v][0], p.pos[v][1], p.pos[v][2], p.h[v]};
    }
    // Sorting brings equal items together, so one pass over neighbours removes the duplicates in
    // place. The order also serves the binary searches by source later on.
    std::sort(items, items + n, src_cmp);
    uint32_t out = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (out == 0 || !same_item(items[i], items[out - 1])) items[out++] = items[i];
    return out;
}

// The rotation of N's largest eigenvalue by the cyclic Jacobi method; false
// (the motion untouched) when the eigenvector degenerates.
bool largest_eigenvector(double n[4][4], double q[4])
{
    // Starts as the identity and collects every rotation; at the end its columns are the
    // eigenvectors, in the order of the eigenvalues left on n's diagonal.
    double v[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static const int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        double off = 0;
        for (const auto& pq : kPairs) off += n[pq[0]][pq[1]] * n[pq[0]][pq[1]];
        if (off < 1e-30) break;
        for (const auto& pq : kPairs) {
            const int p = pq[0], r = pq[1];
            const double apq = n[p][r];
            if (std::fabs(apq) < 1e-300) continue;
            const double theta = (n[r][r] - n[p][p]) / (2 * apq);
            // The smaller root of the rotation equation, so |t| is at most 1 and the angle at most
            // 45 degrees. For diagonal entries 2 and 2 with 1 beside them, theta is 0 and t is 1,
            // which gives the eigenvalues 1 and 3.
            const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
            const double c = 1 / std::sqrt(t * t + 1), s = t * c;
            n[p][p] -= t * apq;
            n[r][r] += t * apq;
            // Set to exactly zero instead of computed, so rounding leaves no residue. Later
            // rotations may fill the element again, hence the repeated sweeps.
            n[p][r] = n[r][p] = 0;
            for (int k = 0; k < 4; ++k) {
                if (k != p && k != r) {
                    const double akp = n[k][p], akr = n[k][r];
                    n[k][p] = n[p][k] = c * akp - s * akr;
                    n[k][r] = n[r][k] = s * akp + c * akr;
                }
                const double vkp = v[k][p], vkr = v[k][r];
                v[k][p] = c * vkp - s * vkr;
                v[k][r] = s * vkp + c * vkr;
            }
        }
    }
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (n[i][i] > n[best][best]) best = i;
    const double norm = std::sqrt(v[0][best] * v[0][best] + v[1][best] * v[1][best] + v[2][best] * v[2][best] +
                                  v[3][best] * v[3][best]);
    // Written as a negation so that a NaN norm is refused too.
    if (!(norm > 0)) return false;
    // q and -q are the same rotation; choosing a non-negative scalar part gives each motion one
    // form.
    const double sign = v[0][best] < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 4; ++i) q[i] = sign * v[i][best] / norm;
    return true;
}

void rotate(const double m[9], const double p[3], double out[3])
{
    for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2];
}

// Rigid motion Q = R P + t of the selected pairs in closed form; a
// degenerate set leaves the motion as it was.
void solve_motion(const FgSourceItem* pa, const FgSourceItem* pb, const uint32_t* sel, uint32_t count, Motion& motion)
{
    // The centroids take the translation out of the problem, so the rotation can be solved first.
    // count must not be 0; callers pass at least 3.
    double cp[3] = {0, 0, 0}, cq[3] = {0, 0, 0};
    for (uint32_t k = 0; k < count; ++k) {
        const FgSourceItem &a = pa[sel[k]], &b = pb[sel[k]];
        cp[0] += a.x, cp[1] += a.y, cp[2] += a.z;
        cq[0] += b.x, cq[1] += b.y, cq[2] += b.z;
    }
    for (int i = 0; i < 3; ++i) cp[i] /= count, cq[i] /= count;
    double s[3][3] = {};
    for (uint32_t k = 0; k < count; ++k) {
        const FgSourceItem &a = pa[sel[k]], &b = pb[sel[k]];
        const double p[3] = {a.x - cp[0], a.y - cp[1], a.z - cp[2]};
        const double q[3] = {b.x - cq[0], b.y - cq[1], b.z - cq[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s[i][j] += p[i] * q[j];
    }
    const double sxx = s[0][0], sxy = s[0][1], sxz = s[0][2], syx = s[1][0], syy = s[1][1], syz = s[1][2],
                 szx = s[2][0], szy = s[2][1], szz = s[2][2];
    // Symmetric matrix built from the sums of coordinate products. Its eigenvector for the largest
    // eigenvalue is the quaternion that best turns the centred P onto the centred Q in the
    // least-squares sense.
    double n[4][4] = {
        {sxx + syy + szz, syz - szy, szx - sxz, sxy - syx},
        {syz - szy, sxx - syy - szz, sxy + syx, szx + sxz},
        {szx - sxz, sxy + syx, -sxx + syy - szz, syz + szy},
        {sxy - syx, szx + sxz, syz + szy, -sxx - syy + szz},
    };
    double q[4];
    if (!largest_eigenvector(n, q)) return;
    std::memcpy(motion.q, q, sizeof q);
    q_to_m(motion.q, motion.m);
    double rc[3];
    rotate(motion.m, cp, rc);
    // The rotated centroid of P has to land on the centroid of Q, which fixes the translation once
    // the rotation is known.
    for (int i = 0; i < 3; ++i) motion.t[i] = cq[i] - rc[i];
}

// The 3D error, seen at the vertex's depth through its projection
// distance, is below the pixel tolerance.
bool is_inlier(const Motion& mo, const FgSourceItem& p, const FgSourceItem& q, float h, const FgCamParams& params)
{
    const double pp[3] = {p.x, p.y, p.z};
    double r[3];
    rotate(mo.m, pp, r);
    const double ex = r[0] + mo.t[0] - q.x, ey = r[1] + mo.t[1] - q.y, ez = r[2] + mo.t[2] - q.z;
    // Turns pixels into space units at this depth: with tol_px 1, z 1000 and h 500 the limit is 2
    // units. Both clamps to 1 keep the limit nonzero near z = 0 and prevent a division by zero.
    const double lim =
        double(params.tol_px) * std::max(std::fabs(double(q.z)), 1.0) / std::max(double(h), 1.0);
    return ex * ex + ey * ey + ez * ez < lim * lim;
}

// Counts the pairs that the motion explains; flags may be null when only the count matters, as in
// the sampling loop.
uint32_t mark_inliers(const Motion& mo, const FgSourceItem* pa, const FgSourceItem* pb, uint32_t pairs,
                      const FgCamParams& params, uint8_t* flags)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < pairs; ++i) {
        const bool in = is_inlier(mo, pa[i], pb[i], pb[i].h, params);
        if (flags) flags[i] = in;
        n += in;
    }
    return n;
}

// Approximate median from a 64-bin histogram, which takes linear time and leaves the items in the
// order the searches need. The answer is the middle of the bin where half the items are reached:
// for depths from 0 to 64 and bin 10 it is 10.5.
double median_depth(const FgSourceItem* items, uint32_t n)
{
    if (n == 0) return 0;
    float zmin = items[0].z, zmax = items[0].z;
    for (uint32_t i = 1; i < n; ++i) zmin = std::min(zmin, items[i].z), zmax = std::max(zmax, items[i].z);
    if (!(zmax > zmin)) return zmin;
    uint32_t bins[64] = {};
    const double span = double(zmax) - double(zmin);
    for (uint32_t i = 0; i < n; ++i) {
        // A factor just below 64 puts the largest depth into bin 63 instead of one past the end.
        const double f = (double(items[i].z) - zmin) / span * 63.999;
        bins[std::clamp(int(f), 0, 63)]++;
    }
    uint64_t run = 0;
    for (int b = 0; b < 64; ++b) {
        run += bins[b];
        if (run * 2 >= n) return zmin + (b + 0.5) * span / 64;
    }
    return zmax;
}

// Work arrays of one view, freed together.
struct ViewWork {
    FgSourceItem* a = nullptr;
    FgSourceItem* b = nullptr;
    FgSourceItem* pair_a = nullptr;  // list-A positions, list-B identity and h
    FgSourceItem* pair_b = nullptr;
    uint8_t* inlier = nullptr;
    uint32_t* sel = nullptr;
    uint32_t pairs = 0, nb = 0;
    ~ViewWork()
    {
        std::free(a), std::free(b), std::free(pair_a), std::free(pair_b), std::free(inlier), std::free(sel);
    }
};

// Returns 1 for an accepted view, otherwise 0 with view.why set. On success the pairs and inlier
// flags stay in w, where place_view reads them.
int fit_view(const FgPrimList* list_a, const FgPrimList* list_b, const FgCamParams& params, FgView& view,
             ViewWork& w)
{
    const uint32_t key = uint32_t(view.key);
    // Three vertices per primitive at most; the extra one avoids a zero-sized allocation, whose
    // null result would look like a lack of memory. The pair arrays need only list B's bound
    // because each B item makes at most one pair.
    const size_t cap_a = size_t(list_a->length) * 3 + 1, cap_b = size_t(list_b->length) * 3 + 1;
    w.a = static_cast<FgSourceItem*>(std::malloc(cap_a * sizeof(FgSourceItem)));
    w.b = static_cast<FgSourceItem*>(std::malloc(cap_b * sizeof(FgSourceItem)));
    w.pair_a = static_cast<FgSourceItem*>(std::malloc(cap_b * sizeof(FgSourceItem)));
    w.pair_b = static_cast<FgSourceItem*>(std::malloc(cap_b * sizeof(FgSourceItem)));
    w.inlier = static_cast<uint8_t*>(std::malloc(cap_b));
    w.sel = static_cast<uint32_t*>(std::malloc(cap_b * sizeof(uint32_t)));
    if (!w.a || !w.b || !w.pair_a || !w.pair_b || !w.inlier || !w.sel) {
        view.why = kOutOfMemory;
        return 0;
    }
    const uint32_t na = gather(list_a, key, w.a);
    w.nb = gather(list_b, key, w.b);
    view.items = w.nb;

    // Nearest list-A vertex of the same source, kept only when clearly
    // nearer than the second nearest.
    uint32_t pairs = 0;
    // Items of list B are visited in sorted order and pairs are appended, so pair_b stays sorted
    // by src_cmp. place_view's binary search depends on this.
    for (uint32_t i = 0; i < w.nb; ++i) {
        const FgSourceItem& b = w.b[i];
        const FgSourceItem* it = std::lower_bound(w.a, w.a + na, b.src,
                                                  [](const FgSourceItem& x, uint32_t s) { return x.src < s; });
        // A negative value means no candidate yet, as distances cannot be negative.
        float best = -1, second = -1;
        const FgSourceItem* nearest = nullptr;
        for (; it != w.a + na && it->src == b.src; ++it) {
            const float dx = it->x - b.x, dy = it->y - b.y, dz = it->z - b.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (best < 0) {
                best = d, nearest = it;
            } else if (d < best) {
                second = best, best = d, nearest = it;
            } else if (second < 0 || second > d) {
                second = d;
            }
        }
        // At distances 3 and 10 the nearest is kept, at 6 and 10 it is dropped as ambiguous. A
        // single candidate has no rival and is kept at any distance.
        if (!nearest || !(second < 0 || best <= 0.5f * second)) continue;
        w.pair_a[pairs] = {b.src, nearest->x, nearest->y, nearest->z, b.h};
        w.pair_b[pairs] = b;
        ++pairs;
    }
    w.pairs = pairs;
    view.pairs = pairs;
    // The test for zero matters when min_pairs is 0, since the sampling below divides by the
    // number of pairs.
    if (pairs < params.min_pairs || pairs == 0) {
        view.why = kFewPairs;
        return 0;
    }

    // Random 3-point samples, seeded by the pair count alone so that the
    // same frames always give the same fit.
    uint32_t s = pairs ^ 0x9E3779B9u;
    Motion best, cand;
    uint32_t best_count = 0;
    for (int it = 0; it < params.iterations; ++it) {
        uint32_t idx[3];
        for (uint32_t& k : idx) {
            s = s * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short periods, so the index is taken
            // from the higher ones.
            k = (s >> 8) % pairs;
        }
        // Three distinct pairs are needed to fix a rotation. A repeated index uses up the
        // iteration; with fewer than three pairs every sample ends here and no camera is found.
        if (idx[0] == idx[1] || idx[0] == idx[2] || idx[1] == idx[2]) continue;
        solve_motion(w.pair_a, w.pair_b, idx, 3, cand);
        const uint32_t count = mark_inliers(cand, w.pair_a, w.pair_b, pairs, params, nullptr);
        // Strictly more inliers are required, so of equal candidates the earliest stays and the
        // result is reproducible.
        if (count > best_count) best_count = count, best = cand;
    }
    if (params.iterations <= 0 || best_count < 3) {
        view.why = kNoCamera;
        return 0;
    }

    // Each round solves again over all current inliers instead of three points; the second picks
    // up pairs that only the improved motion explains. With fewer than 3 inliers the motion is
    // kept as it is.
    for (int round = 0; round < 2; ++round) {
        mark_inliers(best, w.pair_a, w.pair_b, pairs, params, w.inlier);
        uint32_t n = 0;
        for (uint32_t i = 0; i < pairs; ++i)
            if (w.inlier[i]) w.sel[n++] = i;
        if (n >= 3) solve_motion(w.pair_a, w.pair_b, w.sel, n, best);
    }

    // The last round may have changed the motion after its flags were set. Marking again makes the
    // count and the flags for place_view match the motion that is stored.
    view.inliers = mark_inliers(best, w.pair_a, w.pair_b, pairs, params, w.inlier);
    std::memcpy(view.q, best.q, sizeof view.q);
    std::memcpy(view.t, best.t, sizeof view.t);
    const double median = median_depth(w.b, w.nb);
    const double shift = std::sqrt(best.t[0] * best.t[0] + best.t[1] * best.t[1] + best.t[2] * best.t[2]);
    // The first failed test gives the reason. With the default limits 100 pairs need 50 inliers,
    // while 40 pairs need 24, because min_pairs then exceeds the fraction.
    if (float(view.inliers) < float(pairs) * params.min_inlier_frac || view.inliers < params.min_pairs)
        view.why = kFewInliers;
    else if (2 * std::acos(std::min(std::fabs(best.q[0]), 1.0)) > params.max_angle)
        view.why = kTurned;
    else if (median > 0 && shift > median * params.max_shift)
        view.why = kMoved;
    else
        view.ok = 1;
    return view.ok;
}

void clear_places(FgVertexPlace* places, uint32_t n)
{
    // View -1 means that no view applies; propagate relies on it when it looks for a placed
    // corner.
    for (uint32_t i = 0; i < n; ++i) places[i] = {FG_PLACE_UNCHANGED, -1, 0, 0, 0, 0, 0};
}

int view_of(const FgCamFit& fit, uint32_t key)
{
    for (uint32_t v = 0; v < fit.views; ++v)
        if (uint32_t(fit.view[v].key) == key) return int(v);
    return -1;
}

// Marks the camera and object vertices of an accepted view.
void place_view(const FgPrimList* list_b, const FgCamParams& params, int vi, uint32_t key, const ViewWork& w,
                FgVertexPlace* places)
{
    for (uint32_t i = 0; i < list_b->length; ++i) {
        const FgPrim& p = list_b->prims[i];
        if (p.view_key != key) continue;
        for (int v = 0; v < 3; ++v) {
            if (!p.src[v]) continue;
            // Places run parallel to the primitives, three in a row for each: vertex v of
            // primitive i is at 3 * i + v.
            FgVertexPlace& pl = places[3 * i + v];
            // Assumed for every vertex with a source and corrected below only where a pair
            // contradicts the camera.
            pl.kind = FG_PLACE_CAMERA;
            pl.view = int8_t(vi);
            const FgSourceItem probe{p.src[v], p.pos[v][0], p.pos[v][1], p.pos[v][2], 0};
            const FgSourceItem* it = std::lower_bound(w.pair_b, w.pair_b + w.pairs, probe, src_cmp);
            // Without a pair the vertex keeps the camera placement but stays unmatched, which lets
            // propagate change it.
            if (it == w.pair_b + w.pairs || !same_item(*it, probe)) continue;
            pl.matched = 1;
            const uint32_t k = uint32_t(it - w.pair_b);
            if (w.inlier[k]) continue;
            const FgSourceItem& a = w.pair_a[k];
            const float dx = a.x - probe.x, dy = a.y - probe.y, dz = a.z - probe.z;
            // A pair off the camera motion counts as a moving object only if its old position is
            // near: with object_radius 0.25 and z 400, less than 101 units away. Farther pairs
            // keep the camera placement and, being matched, are not altered by propagate.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < std::fabs(probe.z) * params.object_radius + 1) {
                pl.kind = FG_PLACE_OBJECT;
                pl.old_x = a.x, pl.old_y = a.y, pl.old_z = a.z;
            }
        }
    }
}

void propagate(const FgPrimList* list_b, FgVertexPlace* places)
{
    // In triangles with an object corner, corners placed by the camera without a pair of their own
    // become neighbours. Only object corners trigger this and none are created here, so the change
    // does not spread from triangle to triangle.
    for (uint32_t i = 0; i < list_b->length; ++i) {
        FgVertexPlace* tri = places + 3 * i;
        if (tri[0].kind != FG_PLACE_OBJECT && tri[1].kind != FG_PLACE_OBJECT && tri[2].kind != FG_PLACE_OBJECT)
            continue;
        for (int v = 0; v < 3; ++v)
            if (tri[v].kind == FG_PLACE_CAMERA && !tri[v].matched) tri[v].kind = FG_PLACE_NEIGHBOUR;
    }
    for (uint32_t i = 0; i < list_b->length; ++i) {
        FgVertexPlace* tri = places + 3 * i;
        const int unplaced = (tri[0].kind == 0) + (tri[1].kind == 0) + (tri[2].kind == 0);
        // A triangle with no placed corner offers nothing to follow, and one with three needs
        // nothing.
        if (unplaced < 1 || unplaced > 2) continue;
        int8_t view = -1;
        // Takes the view of the highest-numbered corner that has one.
        for (int v = 2; v >= 0 && view < 0; --v) view = tri[v].view;
        for (int v = 0; v < 3; ++v)
            if (tri[v].kind == 0 && list_b->prims[i].src[v] == 0) {
                tri[v].kind = FG_PLACE_NEIGHBOUR;
                tri[v].view = view;
            }
    }
}

}  // namespace

// Expects a unit quaternion and does not normalise it. For (0.7071, 0, 0, 0.7071), a quarter turn
// about z, m[1] is about -1 and m[3] about 1, so x turns into y.
void q_to_m(const double q[4], double m[9])
{
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    m[0] = 1 - 2 * (y * y + z * z), m[1] = 2 * (x * y - w * z), m[2] = 2 * (x * z + w * y);
    m[3] = 2 * (x * y + w * z), m[4] = 1 - 2 * (x * x + z * z), m[5] = 2 * (y * z - w * x);
    m[6] = 2 * (x * z - w * y), m[7] = 2 * (y * z + w * x), m[8] = 1 - 2 * (x * x + y * y);
}

void fg_cam_defaults(FgCamParams* params)
{
    params->iterations = 64;
    params->tol_px = 1.0f;
    params->min_inlier_frac = 0.5f;
    params->min_pairs = 24;
    // In radians, about 20 degrees; compared with twice the arc cosine of the quaternion's scalar
    // part.
    params->max_angle = 0.35f;
    // A fraction of the view's median depth: at a median of 1000 the translation may be up to 500
    // units.
    params->max_shift = 0.5f;
    params->object_radius = 0.25f;
    params->partial = 0;
    params->reproject = 0;
}

// Needs room for three places per primitive of list_b. Both results are reset first, so after a
// failure the places are all unchanged and fit still holds the views found and the reason.
int fg_cam_fit(const FgPrimList* list_a, const FgPrimList* list_b, const FgCamParams* params, FgCamFit* fit,
               FgVertexPlace* places)
{
    std::memset(fit, 0, sizeof *fit);
    fit->reproject = params->reproject;
    fit->prims = list_b->length;
    clear_places(places, 3 * list_b->length);

    uint32_t view_prims[FG_MAX_VIEWS] = {};
    for (uint32_t i = 0; i < list_b->length; ++i) {
        const FgPrim& p = list_b->prims[i];
        if (!p.src[0] && !p.src[1] && !p.src[2]) continue;
        int v = view_of(*fit, p.view_key);
        if (v < 0) {
            if (fit->views == FG_MAX_VIEWS) {
                fit->why = kTooManyViews;
                return 0;
            }
            v = int(fit->views++);
            fit->view[v].key = int32_t(p.view_key);
        }
        // Counts primitives with at least one source; the number decides below whether a failed
        // view is large enough to matter.
        view_prims[v]++;
    }
    if (fit->views == 0) {
        fit->why = kNoProjections;
        return 0;
    }

    int ok = 1, any_ok = 0;
    for (uint32_t v = 0; v < fit->views; ++v) {
        FgView& view = fit->view[v];
        // The area is that of the view's first primitive, sources or not.
        for (uint32_t i = 0; i < list_b->length; ++i)
            if (list_b->prims[i].view_key == uint32_t(view.key)) {
                std::memcpy(view.area, list_b->prims[i].area, sizeof view.area);
                break;
            }
        // Created anew for each view, so the arrays are freed before the next one allocates. The
        // placing has to happen inside this scope.
        ViewWork w;
        if (fit_view(list_a, list_b, *params, view, w)) {
            any_ok = 1;
            place_view(list_b, *params, int(v), uint32_t(view.key), w, places);
        } else if (view_prims[v] >= params->min_pairs) {
            // Only a view with at least min_pairs primitives can fail the whole fit. A smaller one
            // is passed over and its vertices stay unchanged, so a fit made up of small failed
            // views still returns 1.
            ok = 0;
            // Keeps the reason of the first large view that failed. With partial set it remains in
            // fit even though the call succeeds.
            if (!fit->why) fit->why = view.why;
        }
    }
    if (!ok) {
        if (!params->partial || !any_ok) {
            // Views accepted earlier have already written their places; these are withdrawn so
            // that a failed fit leaves no mixture.
            clear_places(places, 3 * list_b->length);
            return 0;
        }
        // Failed views were never marked: their records are still unplaced.
        ok = 1;
    }
    // Runs after all views are placed, since it goes by the final kinds of a triangle's corners,
    // and before the tally, which must include the neighbours.
    propagate(list_b, places);
    for (uint32_t i = 0; i < 3 * list_b->length; ++i) {
        switch (places[i].kind) {
        case FG_PLACE_CAMERA: fit->place_camera++; break;
        case FG_PLACE_OBJECT: fit->place_object++; break;
        case FG_PLACE_NEIGHBOUR: fit->place_neighbour++; break;
        default: fit->place_unchanged++; break;
        }
    }
    fit->ok = 1;
    return 1;
}
