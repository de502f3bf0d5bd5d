// Follows each output frame of the render-pass transaction through its
// stages. Off unless PSX_FRAME_TRACE enables it; at most one record is open.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/frame_trace.h"

#include "config/psx_switches.h"

namespace {

// Builds one record for each traced output frame, keeps the latest ones in a ring and exports them
// as JSON, CSV or Chrome trace events. An open call starts s_pending, the record setters fill it
// in and do nothing when no record is open, and the commit copies it into the ring. A second open
// is refused until the commit, so sequence numbers run 1, 2, 3 without gaps and the readers can
// find records from s_committed alone. All of this is plain static state without locks, so calls
// must not overlap.
int s_configured = 0, s_enabled = 0;
// Must stay a power of two no larger than FRAME_TRACE_MAX, because slots are picked with a mask of
// s_cap - 1.
uint32_t s_cap = 2048;
uint64_t (*s_clock)(void) = nullptr;
FrameTraceRecord s_pending;
bool s_have_open = false;
// s_mono_high is the highest open time handed out so far; it keeps open_ms from running backwards.
uint64_t s_opened = 0, s_committed = 0, s_missing = 0, s_mono_high = 0;
int s_have_publish = 0;
uint64_t s_last_publish_ms = 0;
char s_runtime[128];
uint32_t s_target_period_us = 0;
FrameTraceRecord s_ring[FRAME_TRACE_MAX];

void ensure_configured() {
    if (!s_configured) psx_frame_trace_configure_from_env();
}

// Cuts the text to 23 characters plus the terminator; a null source gives an empty string.
void copy_text(char (&dst)[24], const char *src) {
    std::strncpy(dst, src ? src : "", sizeof dst - 1);
    dst[sizeof dst - 1] = 0;
}

// Bounded output that keeps counting past its end, as snprintf does, so a
// call without a buffer tells the size a full export needs.
struct Out {
    char *buf;
    size_t size, len;
    void add(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        // Once len has reached size, or when there is no buffer, vsnprintf gets a null pointer and
        // size 0: it writes nothing but still returns the length that is added below.
        const int n = std::vsnprintf(len < size ? buf + len : nullptr, len < size ? size - len : 0, fmt, ap);
        va_end(ap);
        if (n > 0) len += static_cast<size_t>(n);
    }
};

// JSON string text: quote and backslash escaped, newline as \n, other
// control characters as \u00xx; at most max_chars characters of output.
void escape_json(char *dst, size_t max_chars, const char *src) {
    size_t n = 0;
    for (const char *p = src; p && *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        char piece[8];
        if (c == '"' || c == '\\') {
            piece[0] = '\\';
            piece[1] = static_cast<char>(c);
            piece[2] = 0;
        } else if (c == '\n') {
            std::memcpy(piece, "\\n", 3);
        } else if (c < 0x20) {
            std::snprintf(piece, sizeof piece, "\\u%04x", c);
        } else {
            piece[0] = static_cast<char>(c);
            piece[1] = 0;
        }
        const size_t len = std::strlen(piece);
        if (n + len > max_chars) break;
        std::memcpy(dst + n, piece, len);
        n += len;
    }
    dst[n] = 0;
}

// The records an export covers: the last min(n, committed, capacity).
template <typename Each>
void for_window(uint32_t n, Each each) {
    uint64_t count = s_committed < s_cap ? s_committed : s_cap;
    if (n > 0 && n < count) count = n;
    // With 3000 committed and a capacity of 2048, n = 0 visits 953 to 3000 and n = 10 visits 2991
    // to 3000. With nothing committed the loop starts at 1 and ends at once.
    for (uint64_t seq = s_committed - count + 1; seq <= s_committed; ++seq) {
        const FrameTraceRecord &r = s_ring[(seq - 1) & (s_cap - 1)];
        // A slot is used only if it still holds the expected record. Zeroed slots carry seq 0,
        // which never matches, and a capacity changed by a later configure call moves the slot
        // numbers.
        if (r.seq == seq) each(r);
    }
}

// Terminates a text that was cut and limits the returned length to the largest int.
int finish(const Out &o, int size) {
    if (o.buf && size > 0 && o.len >= static_cast<size_t>(size)) o.buf[size - 1] = 0;
    return o.len > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(o.len);
}

}  // namespace

extern "C" {

void psx_frame_trace_configure_from_env(void) {
    // Set first, so the lazy check in ensure_configured runs this just once.
    s_configured = 1;
    s_enabled = (int)psx_switch(PSX_SW_FRAME_TRACE);
    {
        const uint64_t v = (uint64_t)psx_switch(PSX_SW_FRAME_TRACE_CAP);
        // Values below 64 leave the capacity as it is. Others are rounded up to a power of two:
        // 1000 becomes 1024, and anything above 4096 ends at 4096.
        if (v >= 64) {
            uint32_t c = 64;
            while (c < v && c < FRAME_TRACE_MAX) c <<= 1;
            s_cap = c;
        }
    }
}

int psx_frame_trace_enabled(void) {
    ensure_configured();
    return s_enabled;
}

int psx_frame_trace_set_enabled(int on) {
    ensure_configured();
    s_enabled = on ? 1 : 0;
    return s_enabled;
}

void psx_frame_trace_set_clock(uint64_t (*clock_ms)(void)) { s_clock = clock_ms; }

// Drops an open record as well and restarts numbering at 1. The switch, capacity and clock are
// kept.
void psx_frame_trace_reset(void) {
    std::memset(s_ring, 0, sizeof s_ring);
    s_opened = s_committed = s_missing = s_mono_high = 0;
    s_have_open = false;
    s_have_publish = 0;
    s_last_publish_ms = 0;
    s_runtime[0] = 0;
    s_target_period_us = 0;
}

// Does not run the lazy configuration itself, so it has an effect only after tracing has been
// configured and enabled.
void psx_frame_trace_session(const char *runtime, uint32_t target_period_us) {
    if (!s_enabled) return;
    s_target_period_us = target_period_us;
    // Compares just the 127 characters that can be stored, so a longer name with the same
    // beginning counts as unchanged.
    if (runtime && std::strncmp(runtime, s_runtime, sizeof s_runtime - 1) != 0) {
        std::strncpy(s_runtime, runtime, sizeof s_runtime - 1);
        s_runtime[sizeof s_runtime - 1] = 0;
    }
}

// Returns 1 only when a new record was started; 0 means tracing is off or a record is still open.
int psx_frame_trace_open(void) {
    ensure_configured();
    if (!s_enabled || s_have_open) return 0;
    std::memset(&s_pending, 0, sizeof s_pending);
    s_pending.seq = s_opened + 1;
    // Zero is a value that the result call can store, so "no eye given" needs -1 after the memset.
    s_pending.eye_failed = -1;
    uint64_t t = s_clock ? s_clock() : 0;
    // A clock that steps back is held at the highest time seen. The pair age in the commit is an
    // unsigned difference of two open times and would wrap otherwise. Without a clock, the last
    // high value is reused.
    if (t < s_mono_high) t = s_mono_high;
    s_mono_high = t;
    s_pending.open_ms = t;
    ++s_opened;
    s_have_open = true;
    return 1;
}

// Repeated calls for one stage add up, and the sum stops at the 32-bit maximum instead of
// wrapping.
void psx_frame_trace_add(uint32_t stage, uint64_t us) {
    if (!s_have_open || stage >= FRAME_TRACE_STAGES) return;
    const uint64_t v = s_pending.stages_us[stage] + us;
    s_pending.stages_us[stage] = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

void psx_frame_trace_ids(uint64_t guest_frame, uint64_t guest_cycle) {
    if (!s_have_open) return;
    s_pending.guest_frame = guest_frame;
    s_pending.guest_cycle = guest_cycle;
}

void psx_frame_trace_attempt(uint64_t attempt, uint32_t shed, uint32_t shed_ms) {
    if (!s_have_open) return;
    s_pending.attempt = attempt;
    s_pending.shed = shed;
    s_pending.shed_ms = shed_ms;
    // The shed bit also excuses the record from the missing-telemetry check in the commit.
    if (shed) s_pending.flags |= 4;
}

// An unpublished frame is marked stale (2), and also failed (8) only when a non-empty reason comes
// with it. The reason is ignored for a published frame.
void psx_frame_trace_result(int published, uint64_t pair_id, int eye_failed, const char *reason) {
    if (!s_have_open) return;
    s_pending.pair_id = pair_id;
    s_pending.eye_failed = eye_failed < 0 ? -1 : eye_failed;
    if (published) {
        s_pending.source = 1;
        s_pending.flags |= 1;
    } else {
        s_pending.flags |= 2;
        if (reason && *reason) {
            s_pending.flags |= 8;
            copy_text(s_pending.failure, reason);
        }
    }
}

void psx_frame_trace_source(uint8_t value) {
    // The first non-zero source wins, so this cannot replace the 1 that a published result has
    // set. A published result arriving later does overwrite this value.
    if (s_have_open && s_pending.source == 0) s_pending.source = value;
}

void psx_frame_trace_draw(uint32_t eye, uint32_t prims, uint32_t tex_prims) {
    if (!s_have_open || eye > 1) return;
    (eye == 0 ? s_pending.prims_l : s_pending.prims_r) = prims;
    (eye == 0 ? s_pending.tex_prims_l : s_pending.tex_prims_r) = tex_prims;
    // The totals without an eye suffix are not sums: they hold the figures of whichever eye was
    // reported last.
    s_pending.prims = prims;
    s_pending.tex_prims = tex_prims;
}

void psx_frame_trace_eye_cycles(uint32_t eye, uint32_t cycles) {
    if (!s_have_open) return;
    if (eye == 0) s_pending.cycles_l = cycles;
    if (eye == 1) s_pending.cycles_r = cycles;
}

// Both values accumulate over the frame; the leak count is added in 64 bits and then held at the
// 32-bit maximum.
void psx_frame_trace_gpu(uint64_t tex_bytes, uint32_t leaks) {
    if (!s_have_open) return;
    s_pending.tex_bytes += tex_bytes;
    const uint64_t v = static_cast<uint64_t>(s_pending.vram_leaks) + leaks;
    s_pending.vram_leaks = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

void psx_frame_trace_xr_cadence(uint32_t delta_us, int fresh) {
    if (!s_have_open) return;
    s_pending.xr_display_delta_us = delta_us;
    s_pending.xr_submit_fresh = fresh ? 1 : 0;
    if (!fresh) s_pending.flags |= 512;
}

void psx_frame_trace_flag(uint32_t bits) {
    if (s_have_open) s_pending.flags |= bits;
}

void psx_frame_trace_note(const char *text) {
    if (s_have_open) copy_text(s_pending.note, text);
}

// Sets the io bit even for a null text; a given text replaces any earlier note.
void psx_frame_trace_io(const char *text) {
    if (!s_have_open) return;
    s_pending.flags |= 64;
    if (text) copy_text(s_pending.note, text);
}

void psx_frame_trace_commit(void) {
    if (!s_have_open) return;
    bool any_stage = false;
    for (uint32_t v : s_pending.stages_us) any_stage |= v != 0;
    // A frame with no stage time at all counts as missing telemetry unless it was shed, since a
    // shed frame may have nothing to time.
    if (!any_stage && !(s_pending.flags & 4)) {
        ++s_missing;
        s_pending.flags |= 128;
    }
    if (s_pending.flags & 1) {
        s_have_publish = 1;
        s_pending.pair_age_ms = 0;
        s_last_publish_ms = s_pending.open_ms;
    } else if (s_have_publish) {
        // Age is measured between open times: a pair published in a frame opened at 1000 ms gives
        // a stale frame opened at 1033 ms an age of 33. Before the first publish the field stays
        // 0.
        s_pending.pair_age_ms = s_pending.open_ms - s_last_publish_ms;
    }
    // With a capacity of 2048, record 2049 lands in slot 0 and replaces record 1. Here seq equals
    // s_committed + 1, so the increment below makes exactly this record the newest.
    s_ring[(s_pending.seq - 1) & (s_cap - 1)] = s_pending;
    ++s_committed;
    s_have_open = false;
}

uint32_t psx_frame_trace_capacity(void) { return s_cap; }
uint64_t psx_frame_trace_committed(void) { return s_committed; }
uint64_t psx_frame_trace_dropped(void) { return s_committed > s_cap ? s_committed - s_cap : 0; }
uint64_t psx_frame_trace_missing(void) { return s_missing; }

// Here n = 0 copies nothing, unlike in the exports, where it means all held records. The caller's
// array needs room for n records.
uint32_t psx_frame_trace_read(FrameTraceRecord *out, uint32_t n) {
    if (!out) return 0;
    uint64_t count = s_committed < s_cap ? s_committed : s_cap;
    if (count > n) count = n;
    uint32_t written = 0;
    for (uint64_t seq = s_committed - count + 1; seq <= s_committed; ++seq) {
        const FrameTraceRecord &r = s_ring[(seq - 1) & (s_cap - 1)];
        if (r.seq == seq) out[written++] = r;
    }
    return written;
}

const char *psx_frame_trace_stage_name(uint32_t index) {
    // The position in this table is the stage number used by psx_frame_trace_add and names the
    // export columns, so reordering it changes the meaning of recorded stages.
    static const char *const names[FRAME_TRACE_STAGES] = {
        "guest_sim",     "pair_total",     "eye_begin_l", "eye_guest_l",   "eye_end_l",   "eye_restore_l",
        "eye_begin_r",   "eye_guest_r",    "eye_end_r",   "eye_restore_r", "xr_wait_frame", "xr_begin_frame",
        "xr_acquire",    "xr_wait_image",  "xr_copy",     "xr_release",    "xr_end_frame", "pose_age",
        "hud_capture",   "hud_draw",       "hud_readback", "game_env",     "game_world",  "game_text",
        "game_traverse", "game_icon",      "game_submit", "game_laser",    "game_select"};
    return index < FRAME_TRACE_STAGES ? names[index] : "?";
}

// Joins the names of the set bits with '|', lowest bit first: flags 6 gives "stale|shed". Bits
// above 9 are ignored.
char *psx_frame_trace_flag_names(uint32_t flags, char *out, int len) {
    static const char *const names[] = {"published", "stale", "shed", "failed", "xr_empty",
                                        "scene", "io", "no_telemetry", "baseline_reused", "xr_repeat"};
    if (!out || len < 1) return out;
    out[0] = 0;
    size_t pos = 0;
    for (int bit = 0; bit < 10; ++bit) {
        if (!(flags & (1u << bit))) continue;
        const char *name = names[bit];
        const size_t need = std::strlen(name) + (pos ? 1 : 0);
        // The comparison keeps a byte for the terminator, and a name that does not fit whole ends
        // the list.
        if (pos + need >= static_cast<size_t>(len)) break;
        if (pos) out[pos++] = '|';
        std::memcpy(out + pos, name, std::strlen(name));
        pos += std::strlen(name);
        out[pos] = 0;
    }
    return out;
}

}  // extern "C"

extern "C" {

int psx_frame_trace_to_json(char *out, int size, uint32_t n) {
    if (size < 0 || (out && size == 0)) return 0;
    // A null buffer gets size 0, which turns the whole export into a length count.
    Out o{out, out ? static_cast<size_t>(size) : 0, 0};
    char runtime[256];
    escape_json(runtime, 255, s_runtime);
    o.add("{\"enabled\":%d,\"capacity\":%u,\"count\":%llu,\"dropped\":%llu,\"missing\":%llu,\"runtime\":\"%s\","
          "\"target_period_us\":%u,\"records\":[",
          s_enabled, s_cap, (unsigned long long)s_committed, (unsigned long long)psx_frame_trace_dropped(),
          (unsigned long long)s_missing, runtime, s_target_period_us);
    bool first = true;
    for_window(n, [&](const FrameTraceRecord &r) {
        char failure[64], note[64];
        escape_json(failure, 55, r.failure);
        escape_json(note, 55, r.note);
        o.add("%s{\"seq\":%llu,\"open_ms\":%llu,\"guest_frame\":%llu,\"guest_cycle\":%llu,\"attempt\":%llu,"
              "\"pair_id\":%llu,\"pair_age_ms\":%llu,\"source\":%u,\"eye_failed\":%d,\"shed\":%u,\"shed_ms\":%u,"
              "\"prims\":%u,\"tex_prims\":%u,\"prims_l\":%u,\"prims_r\":%u,\"tex_prims_l\":%u,\"tex_prims_r\":%u,"
              "\"cycles_l\":%u,\"cycles_r\":%u,\"vram_leaks\":%u,\"tex_bytes\":%llu,\"flags\":%u,"
              "\"xr_display_delta_us\":%u,\"xr_submit_fresh\":%u,\"failure\":\"%s\",\"note\":\"%s\",\"stages_us\":{",
              first ? "" : ",", (unsigned long long)r.seq, (unsigned long long)r.open_ms,
              (unsigned long long)r.guest_frame, (unsigned long long)r.guest_cycle, (unsigned long long)r.attempt,
              (unsigned long long)r.pair_id, (unsigned long long)r.pair_age_ms, (unsigned)r.source, r.eye_failed,
              r.shed, r.shed_ms, r.prims, r.tex_prims, r.prims_l, r.prims_r, r.tex_prims_l, r.tex_prims_r,
              r.cycles_l, r.cycles_r, r.vram_leaks, (unsigned long long)r.tex_bytes, r.flags,
              r.xr_display_delta_us, (unsigned)r.xr_submit_fresh, failure, note);
        for (uint32_t i = 0; i < FRAME_TRACE_STAGES; ++i)
            o.add("%s\"%s\":%u", i ? "," : "", psx_frame_trace_stage_name(i), r.stages_us[i]);
        o.add("}}");
        first = false;
    });
    o.add("]}");
    return finish(o, size);
}

// Header and rows are separate format strings and must keep the same column order. The streak_ms
// column carries shed_ms, and flags appear as names here, while the JSON export gives the number.
int psx_frame_trace_to_csv(char *out, int size, uint32_t n) {
    if (size < 0 || (out && size == 0)) return 0;
    Out o{out, out ? static_cast<size_t>(size) : 0, 0};
    o.add("seq,open_ms,guest_frame,guest_cycle,attempt,pair_id,pair_age_ms,source,eye_failed,flags,shed,streak_ms,"
          "prims,tex_prims,prims_l,prims_r,tex_prims_l,tex_prims_r,cycles_l,cycles_r,vram_leaks,tex_bytes,"
          "xr_display_delta_us,xr_submit_fresh");
    for (uint32_t i = 0; i < FRAME_TRACE_STAGES; ++i) o.add(",%s", psx_frame_trace_stage_name(i));
    o.add(",failure,note\n");
    for_window(n, [&](const FrameTraceRecord &r) {
        // All ten names with their separators take 84 characters, so the list fits without being
        // cut.
        char flags[96];
        psx_frame_trace_flag_names(r.flags, flags, sizeof flags);
        o.add("%llu,%llu,%llu,%llu,%llu,%llu,%llu,%u,%d,\"%s\",%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%llu,%u,%u",
              (unsigned long long)r.seq, (unsigned long long)r.open_ms, (unsigned long long)r.guest_frame,
              (unsigned long long)r.guest_cycle, (unsigned long long)r.attempt, (unsigned long long)r.pair_id,
              (unsigned long long)r.pair_age_ms, (unsigned)r.source, r.eye_failed, flags, r.shed, r.shed_ms,
              r.prims, r.tex_prims, r.prims_l, r.prims_r, r.tex_prims_l, r.tex_prims_r, r.cycles_l, r.cycles_r,
              r.vram_leaks, (unsigned long long)r.tex_bytes, r.xr_display_delta_us, (unsigned)r.xr_submit_fresh);
        for (uint32_t i = 0; i < FRAME_TRACE_STAGES; ++i) o.add(",%u", r.stages_us[i]);
        o.add(",\"%s\",\"%s\"\n", r.failure, r.note);
    });
    return finish(o, size);
}

int psx_frame_trace_to_chrome_json(char *out, int size, uint32_t n) {
    if (size < 0 || (out && size == 0)) return 0;
    Out o{out, out ? static_cast<size_t>(size) : 0, 0};
    o.add("{\"traceEvents\":[");
    bool first = true;
    for_window(n, [&](const FrameTraceRecord &r) {
        char flags[96];
        psx_frame_trace_flag_names(r.flags, flags, sizeof flags);
        // Only durations are recorded, so start times are made up by laying the stages end to end
        // in index order. A record opened at 5 ms with 200 us in stage 0 and 300 us in stage 2
        // gives events at 5000 and 5200.
        uint64_t before = 0;
        for (uint32_t i = 0; i < FRAME_TRACE_STAGES; ++i) {
            const uint32_t dur = r.stages_us[i];
            if (dur) {
                o.add("%s{\"name\":\"%s\",\"ph\":\"X\",\"ts\":%llu,\"dur\":%llu,\"pid\":1,\"tid\":1,\"args\":{"
                      "\"seq\":%llu,\"attempt\":%llu,\"pair_id\":%llu,\"flags\":\"%s\"}}",
                      first ? "" : ",", psx_frame_trace_stage_name(i), (unsigned long long)(r.open_ms * 1000 + before),
                      (unsigned long long)dur, (unsigned long long)r.seq, (unsigned long long)r.attempt,
                      (unsigned long long)r.pair_id, flags);
                // Cleared per event and not per record, because a record without any stage time
                // emits nothing and must not cause a comma.
                first = false;
            }
            before += dur;
        }
    });
    o.add("]}");
    return finish(o, size);
}

}  // extern "C"
