// Projection capture and replay: every RTPS and RTPT of a normal guest frame
// is recorded with the rotation and translation loaded for it and matched
// with the same command of the previous frame; during an interpolation pass
// each recognised command gets a pose blended between the two frames, for
// that command only (the coprocessor puts the registers back after it).
#include <string.h>

#include <new>
#include <unordered_map>
#include <vector>

#include "devices/gte/gte.h"
#include "gpu/render_transaction.h"
#include "psx_guest_clock.h"
#include "psx_motion.h"
#include "psx_mod_render.h"

namespace {

// Records guest projection commands and later blends their poses, through one hook in
// g_psx_projection_command that a single history holds at a time. A frame runs capture_begin, the
// hook filling current, then capture_end, which pairs current with previous and leaves index
// pointing into current. A render pass then runs replay_begin, the hook looking commands up in
// that index and rewriting the GTE control registers, and replay_end. The used flags make repeated
// identical commands pair off one to one, in matching as in replay.
constexpr uint32_t kMaxCapacity = 262144;
constexpr double kMaxAngle = 1.2;

struct Projection {
    uint64_t key;
    uint32_t vertices[6];
    uint32_t ra;
    uint32_t command;
    PSXMatrix pose;
    PSXMatrix target;
    uint8_t has_target;
};

}  // namespace

struct ProjectionHistory {
    ProjectionHistory* next;
    uint32_t capacity;
    std::vector<Projection> current, previous;
    std::unordered_map<uint64_t, std::vector<uint32_t>> index;
    std::vector<uint8_t> used;
    uint32_t captured, matched, changed, unmatched, rejected, overflow, replayed;
    uint8_t capturing, replaying, previous_valid;
    double blend;
};

namespace {

ProjectionHistory* s_histories;
ProjectionHistory* s_active;

int projection_command(CPUState* cpu, uint32_t command, int timing);

void activate(ProjectionHistory* h) {
    s_active = h;
    g_psx_projection_command = projection_command;
}

// Another history may have taken the hook since h did; the test leaves that one installed when h
// is ended, invalidated or destroyed.
void deactivate(ProjectionHistory* h) {
    if (s_active == h) {
        s_active = nullptr;
        g_psx_projection_command = nullptr;
    }
}

void empty(ProjectionHistory* h) {
    h->current.clear();
    h->previous.clear();
    h->index.clear();
    h->used.clear();
    h->captured = h->matched = h->changed = h->unmatched = h->rejected = h->overflow = h->replayed = 0;
    h->capturing = h->replaying = h->previous_valid = 0;
}

// Hashes the return address, the command word and the vertex words the command reads: two for
// RTPS, six for RTPT. Different sites may share a key, so same_site compares the fields again
// after a lookup.
uint64_t key_of(const Projection& p, bool rtpt) {
    uint64_t k = 0x14650FB0739D0383ull;
    auto step = [&](uint32_t v) { k = (k ^ v) * 0x100000001B3ull; };
    step(p.ra);
    step(p.command);
    const int n = rtpt ? 6 : 2;
    for (int i = 0; i < n; ++i) step(p.vertices[i]);
    return k;
}

void pose_from_cpu(const CPUState* cpu, PSXMatrix* m) {
    memset(m, 0, sizeof *m);
    const uint32_t* c = cpu->gte_ctrl;
    // Two signed 16-bit elements share a register, low half first: i = 3 reads c[1] >> 16. The
    // ninth sits alone in c[4], and the translation follows in c[5] to c[7].
    for (int i = 0; i < 9; ++i) m->m[i] = (int16_t)(c[i / 2] >> (16 * (i & 1)));
    for (int i = 0; i < 3; ++i) m->t[i] = (int32_t)c[5 + i];
}

void pose_to_cpu(CPUState* cpu, const PSXMatrix& m) {
    uint32_t* c = cpu->gte_ctrl;
    for (int i = 0; i < 4; ++i) c[i] = (uint16_t)m.m[2 * i] | ((uint32_t)(uint16_t)m.m[2 * i + 1] << 16);
    c[4] = (uint32_t)(int32_t)m.m[8];
    for (int i = 0; i < 3; ++i) c[5 + i] = (uint32_t)m.t[i];
}

bool same_pose(const PSXMatrix& a, const PSXMatrix& b) {
    return memcmp(a.m, b.m, sizeof a.m) == 0 && memcmp(a.t, b.t, sizeof a.t) == 0;
}

bool same_site(const Projection& a, const Projection& b) {
    return a.key == b.key && a.ra == b.ra && a.command == b.command &&
           memcmp(a.vertices, b.vertices, sizeof a.vertices) == 0;
}

void end_replay() {
    if (s_active) s_active->replaying = 0;
    s_active = nullptr;
    g_psx_projection_command = nullptr;
}

int projection_command(CPUState* cpu, uint32_t command, int) {
    ProjectionHistory* h = s_active;
    const uint32_t op = command & 0x3Fu;
    if (!h || (op != 0x01u && op != 0x30u)) return 0;
    // A replay still marked active after its render pass has ended would change normal guest
    // frames, so the hook removes itself at the first projection it sees outside a pass.
    if (h->replaying && !g_psx_render_pass_active) {
        end_replay();
        return 0;
    }
    Projection p;
    memset(&p, 0, sizeof p);
    const bool rtpt = op == 0x30u;
    for (int i = 0; i < (rtpt ? 6 : 2); ++i) p.vertices[i] = cpu->gte_data[i];
    // Drops the top three address bits, so a return to 0x80012340 and one to 0x00012340 count as
    // the same site.
    p.ra = cpu->gpr[31] & 0x1FFFFFFFu;
    p.command = command;
    pose_from_cpu(cpu, &p.pose);
    p.key = key_of(p, rtpt);
    if (h->capturing && !g_psx_render_pass_active) {
        // A full list drops the command and counts it; capture_end then leaves the whole frame
        // unmatched, as pairing with a partial list could join the wrong commands. Staying within
        // the reserved capacity also means push_back does not reallocate.
        if (h->current.size() >= h->capacity)
            ++h->overflow;
        else
            h->current.push_back(p);
        return 0;
    }
    if (!h->replaying || !g_psx_render_pass_active) return 0;
    const auto it = h->index.find(p.key);
    if (it == h->index.end()) return 0;
    for (const uint32_t at : it->second) {
        Projection& r = h->current[at];
        // The pass must load the very pose that was captured, or the command runs as it is.
        // Identical commands take their records in capture order.
        if (h->used[at] || !same_site(r, p) || !same_pose(r.pose, p.pose)) continue;
        // Marked before the has_target test, so a record without a blend still uses up its command
        // and the next duplicate moves on to the next record.
        h->used[at] = 1;
        if (!r.has_target || same_pose(r.target, r.pose)) return 0;
        PSXMatrix out;
        psx_motion_blend_matrix(&r.target, &r.pose, h->blend, kMaxAngle, &out);
        pose_to_cpu(cpu, out);
        ++h->replayed;
        return 1;
    }
    return 0;
}

void build_index(ProjectionHistory* h, const std::vector<Projection>& list) {
    h->index.clear();
    for (uint32_t i = 0; i < list.size(); ++i) h->index[list[i].key].push_back(i);
}

}  // namespace

extern "C" {

ProjectionHistory* psx_projection_create(uint32_t capacity) {
    if (capacity == 0 || capacity > kMaxCapacity) return nullptr;
    ProjectionHistory* h = new (std::nothrow) ProjectionHistory();
    if (!h) return nullptr;
    try {
        h->current.reserve(capacity);
        h->previous.reserve(capacity);
    } catch (const std::bad_alloc&) {
        delete h;
        return nullptr;
    }
    h->capacity = capacity;
    h->blend = 1.0;
    h->next = s_histories;
    s_histories = h;
    return h;
}

void psx_projection_invalidate(ProjectionHistory* h) {
    if (!h) return;
    deactivate(h);
    empty(h);
}

void psx_projection_destroy(ProjectionHistory* h) {
    if (!h) return;
    psx_projection_invalidate(h);
    for (ProjectionHistory** p = &s_histories; *p; p = &(*p)->next)
        if (*p == h) {
            *p = h->next;
            break;
        }
    delete h;
}

void psx_projection_reset_session(void) {
    for (ProjectionHistory* h = s_histories; h; h = h->next) empty(h);
    s_active = nullptr;
    g_psx_projection_command = nullptr;
}

void psx_projection_capture_begin(ProjectionHistory* h) {
    if (!h || g_psx_render_pass_active) return;
    h->previous.swap(h->current);
    h->current.clear();
    h->capturing = 1;
    h->replaying = 0;
    h->captured = h->matched = h->changed = h->unmatched = h->rejected = h->overflow = h->replayed = 0;
    activate(h);
}

void psx_projection_capture_end(ProjectionHistory* h, uint32_t frames, int32_t tolerance) {
    if (!h) return;
    h->capturing = 0;
    deactivate(h);
    h->captured = (uint32_t)h->current.size();
    h->index.clear();
    const bool usable = !h->overflow && !h->current.empty();
    if (!h->previous_valid || frames < 1 || frames > 8 || h->overflow) {
        h->unmatched = h->captured;
        h->previous_valid = usable;
        build_index(h, h->current);
        return;
    }
    build_index(h, h->previous);
    h->used.assign(h->previous.size(), 0);
    // The limit per axis grows with the number of frames: 2 frames at a tolerance of 300 let a
    // translation component move by 600.
    const double limit = (double)frames * (double)tolerance;
    for (Projection& c : h->current) {
        const auto it = h->index.find(c.key);
        int best = -1;
        double best_d = 0;
        if (it != h->index.end())
            for (const uint32_t at : it->second) {
                const Projection& p = h->previous[at];
                if (h->used[at] || !same_site(p, c)) continue;
                double d = 0;
                for (int i = 0; i < 3; ++i) d += (double)(p.pose.t[i] - c.pose.t[i]) * (p.pose.t[i] - c.pose.t[i]);
                for (int i = 0; i < 9; ++i) {
                    // Scales matrix differences down against translation: an element off by 48
                    // adds (48 / 16) squared = 9, as much as a translation off by 3.
                    const double e = (p.pose.m[i] - c.pose.m[i]) / 16.0;
                    d += e * e;
                }
                if (best < 0 || d < best_d) {
                    best = (int)at;
                    best_d = d;
                }
            }
        if (best < 0) {
            ++h->unmatched;
            continue;
        }
        h->used[best] = 1;
        c.target = h->previous[best].pose;
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            const double d = (double)c.target.t[i] - c.pose.t[i];
            if (d > limit || d < -limit) ok = false;
        }
        PSXMatrix mid;
        // Tries a blend halfway and discards mid. The hook does not look at the result of its own
        // blend and relies on has_target, which is set from this one.
        if (ok && !psx_motion_blend_matrix(&c.target, &c.pose, 0.5, kMaxAngle, &mid)) ok = false;
        if (ok) {
            c.has_target = 1;
            ++h->matched;
            if (!same_pose(c.target, c.pose)) ++h->changed;
        } else {
            c.has_target = 0;
            ++h->rejected;
        }
    }
    h->previous_valid = usable;
    // Matching needed positions in previous, while replay looks records up in current, so the
    // index is rebuilt.
    build_index(h, h->current);
}

void psx_projection_replay_begin(ProjectionHistory* h, uint32_t blend_q16) {
    if (!h || !g_psx_render_pass_active) return;
    h->replaying = 1;
    h->capturing = 0;
    h->used.assign(h->current.size(), 0);
    h->replayed = 0;
    // Values above 65536 are clamped, so blend lies between 0 and 1: 32768 gives 0.5. The hook
    // hands the previous pose to the blend first and the current one second.
    h->blend = (blend_q16 > 65536u ? 65536u : blend_q16) / 65536.0;
    activate(h);
}

void psx_projection_replay_end(ProjectionHistory* h) {
    if (!h) return;
    h->replaying = 0;
    deactivate(h);
}

void psx_projection_stats(const ProjectionHistory* h, uint32_t out[7]) {
    if (!out) return;
    if (!h) {
        memset(out, 0, 7 * sizeof(uint32_t));
        return;
    }
    // Callers read these by position. After capture_end, captured equals matched + unmatched +
    // rejected; changed is a part of matched, and overflow counts commands that are not in
    // captured.
    const uint32_t v[7] = {h->captured, h->matched, h->changed, h->unmatched, h->rejected, h->overflow, h->replayed};
    memcpy(out, v, sizeof v);
}

}  // extern "C"
