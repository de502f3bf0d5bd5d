// The resampling ring. No allocation after rab_init.
#include "host/audio/audio_ring.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Both positions count input frames since the start and are not wrapped, so their difference is
// the fill: 4410 frames at 44,100 Hz are 100 ms.
double fill_of(const RabRing* r)
{
    double f = (double)r->write_pos - r->read_pos;
    if (f < 0) f = 0;
    return f * 1000.0 / r->cfg.in_rate;
}

int16_t to_s16(double v)
{
    // Limits are applied before rounding, so a full-scale 1.0, scaled to 32768, becomes 32767
    // instead of wrapping.
    if (v > 32767.0) return 32767;
    if (v < -32768.0) v = -32768.0;
    return (int16_t)lrint(v);
}

} // namespace

void rab_config_defaults(RabConfig* cfg)
{
    if (!cfg) return;
    cfg->channels = 2;
    cfg->in_rate = 48000.0;
    cfg->out_rate = 48000.0;
    cfg->taps = 32;
    cfg->phases = 512;
    cfg->target_ms = 180.0;
    cfg->max_ms = 280.0;
    cfg->kp = 0.02;
    cfg->ki = 0.0;
    cfg->max_correction = 0.005;
    cfg->fill_tau_ms = 75.0;
    cfg->slew_pct_per_s = 0.75;
    cfg->deadband_ms = 1.0;
}

// Returns 0, or a distinct code for each refusal. Codes 1 to 5 leave the ring untouched; after
// that it is zeroed, so it must not own buffers when passed in.
int rab_init(RabRing* r, const RabConfig* cfg)
{
    if (!r || !cfg) return 1;
    if (cfg->channels < 1 || cfg->channels > 2) return 2;
    if (cfg->taps < 4 || (cfg->taps & 1)) return 3;
    if (cfg->phases < 16) return 4;
    // Written as a negation so that NaN rates are refused too.
    if (!(cfg->in_rate > 0) || !(cfg->out_rate > 0)) return 5;
    memset(r, 0, sizeof *r);
    r->cfg = *cfg;
    const int taps = cfg->taps, phases = cfg->phases;
    const int half = taps / 2;
    r->half_taps = half;

    r->table = (float*)malloc(sizeof(float) * (size_t)taps * (size_t)phases);
    if (!r->table) return 6;
    // The cut-off is 0.92 of the lower of the two rates' band: going from 48,000 to 44,100 Hz it
    // drops to about 0.845, which keeps out tones the output cannot carry.
    const double c = cfg->in_rate > cfg->out_rate ? 0.92 * cfg->out_rate / cfg->in_rate : 0.92;
    for (int p = 0; p < phases; ++p) {
        float* row = r->table + (size_t)p * taps;
        const double f = (double)p / phases;
        double sum = 0;
        for (int k = 0; k < taps; ++k) {
            // Tap half - 1 lies on the read position at phase 0: with 32 taps, k = 15 gives x = 0.
            const double x = (k + 1 - half) - f;
            const double u = x / half;
            double w = 0;
            if (u > -1 && u < 1) {
                const double a = kPi * (u + 1);
                // Blackman window, falling to zero at both ends of the filter.
                w = 0.42 - 0.5 * cos(a) + 0.08 * cos(2 * a);
            }
            const double xc = x * c;
            // Near zero the limit value c replaces the quotient, which would be 0/0.
            const double s = fabs(xc) < 1e-9 ? c : sin(kPi * xc) / (kPi * xc) * c;
            row[k] = (float)(w * s);
            sum += row[k];
        }
        // Each phase row is scaled to sum to 1, so a steady level keeps its loudness at any
        // fractional position.
        if (sum > 1e-12) {
            const float inv = (float)(1.0 / sum);
            for (int k = 0; k < taps; ++k) row[k] *= inv;
        }
    }

    // Room for the target plus 40 ms, or max_ms if larger. A 500 ms target at 44,100 Hz with 32
    // taps gives 23,814 + 32 + 2 = 23,848 frames.
    const double span_ms = (40.0 + cfg->target_ms) > cfg->max_ms ? 40.0 + cfg->target_ms : cfg->max_ms;
    r->capacity = (uint64_t)floor(span_ms * cfg->in_rate / 1000.0) + (uint64_t)taps + 2u;
    r->buffer = (float*)calloc((size_t)r->capacity * (size_t)cfg->channels, sizeof(float));
    if (!r->buffer) {
        free(r->table);
        r->table = nullptr;
        return 7;
    }
    // First position whose earliest tap falls on frame 0.
    r->read_pos = half - 1;
    r->step = cfg->in_rate / cfg->out_rate;
    return 0;
}

void rab_free(RabRing* r)
{
    if (!r) return;
    free(r->table);
    free(r->buffer);
    // Null pointers turn later pushes and pulls into no-ops and allow a second free.
    r->table = nullptr;
    r->buffer = nullptr;
}

void rab_push(RabRing* r, const int16_t* frames, uint32_t n)
{
    if (!r || !r->buffer || !frames) return;
    const int ch = r->cfg.channels;
    for (uint32_t i = 0; i < n; ++i) {
        // When full, the reader is moved on one frame, so the oldest sound is lost and the newest
        // kept.
        if ((double)r->write_pos - r->read_pos >= (double)(r->capacity - 1)) {
            r->read_pos += 1;
            r->stats.overrun_frames++;
        }
        float* slot = r->buffer + (size_t)(r->write_pos % r->capacity) * ch;
        for (int c = 0; c < ch; ++c) slot[c] = frames[(size_t)i * ch + c] / 32768.0f;
        r->write_pos++;
    }
    r->stats.frames_pushed += n;
}

uint32_t rab_pull(RabRing* r, int16_t* out, uint32_t n)
{
    if (!r || !r->buffer || !out) return 0;
    const RabConfig& cfg = r->cfg;
    const int ch = cfg.channels;

    const double fill = fill_of(r);
    r->stats.last_fill_ms = fill;
    // Output waits until the fill first reaches the target. An underrun does not clear this;
    // rab_resume_after_sink can.
    if (!r->primed && fill >= cfg.target_ms) r->primed = 1;

    double dt_ms = n * 1000.0 / cfg.out_rate, dt_s;
    if (dt_ms < 0.1) {
        dt_ms = 0.1;
        dt_s = 0.0001;
    } else {
        if (dt_ms > 100) dt_ms = 100;
        dt_s = dt_ms / 1000.0;
    }
    double e = 0;
    // Inside the deadband the error is 0, otherwise it is relative: a fill of 110 ms against a
    // target of 100 gives 0.1.
    if (!(fill > cfg.target_ms - cfg.deadband_ms && fill < cfg.target_ms + cfg.deadband_ms))
        e = (fill - cfg.target_ms) / cfg.target_ms;
    // Low-pass over the error: with a 75 ms constant, a 25 ms pull moves the filtered value a
    // quarter of the way.
    r->fill_filtered += dt_ms / (cfg.fill_tau_ms + dt_ms) * (e - r->fill_filtered);
    double u = cfg.kp * r->fill_filtered + r->integral;
    const double mc = cfg.max_correction;
    // The integral grows only while the output is within its limit or the error pulls it back, so
    // it cannot wind up. It acts from the next pull.
    if ((u >= -mc && u <= mc) || (u > mc && r->fill_filtered < 0) || (u < -mc && r->fill_filtered > 0)) {
        r->integral += r->fill_filtered * cfg.ki * dt_s;
        if (r->integral > mc) r->integral = mc;
        if (r->integral < -mc) r->integral = -mc;
    }
    if (u > mc) u = mc;
    if (u < -mc) u = -mc;
    // Limits how fast the pitch may shift: at 0.75 % per second, a 25 ms pull changes the
    // correction by at most 0.0001875.
    const double slew = cfg.slew_pct_per_s / 100.0 * dt_s;
    if (u > r->correction + slew) r->correction += slew;
    else if (u < r->correction - slew) r->correction -= slew;
    else r->correction = u;
    r->stats.last_correction = r->correction;
    // A ring that is too full gives a positive correction and is read faster, at 0.005 by half a
    // percent.
    r->step = cfg.in_rate / cfg.out_rate * (1.0 + r->correction);

    // Gain goes from 0 to 1, or back, in 3 ms of output.
    const double ramp = 1.0 / (cfg.out_rate * 0.003);
    const int half = r->half_taps;
    for (uint32_t i = 0; i < n; ++i) {
        const int64_t base = (int64_t)floor(r->read_pos);
        // The last tap reads frame base + half, which must already be written.
        const bool enough = r->primed && (int64_t)r->write_pos > base + half;
        if (enough && base - half >= -1) {
            int q = (int)((r->read_pos - (double)base) * cfg.phases);
            if (q > cfg.phases - 1) q = cfg.phases - 1;
            const float* row = r->table + (size_t)q * cfg.taps;
            float acc[2] = {0, 0};
            for (int k = 0; k < cfg.taps; ++k) {
                const int64_t idx = base - half + 1 + k;
                // Adding the capacity before the second remainder keeps the slot non-negative.
                const uint64_t slot = (uint64_t)(idx % (int64_t)r->capacity + (int64_t)r->capacity) % r->capacity;
                const float* s = r->buffer + (size_t)slot * ch;
                for (int c = 0; c < ch; ++c) acc[c] += s[c] * row[k];
            }
            r->last_left = acc[0];
            r->last_right = ch > 1 ? acc[1] : acc[0];
            r->read_pos += r->step;
            r->gain += ramp;
            if (r->gain > 1) r->gain = 1;
        } else {
            // With nothing to play, the last sample is held and faded out to avoid a click, and
            // the read position stands still. Waiting to be primed is not counted as an underrun.
            r->gain -= ramp;
            if (r->gain < 0) r->gain = 0;
            if (!enough && r->primed) r->stats.underrun_frames++;
        }
        out[(size_t)i * ch] = to_s16((double)r->last_left * r->gain * 32768.0);
        if (ch > 1) out[(size_t)i * ch + 1] = to_s16((double)r->last_right * r->gain * 32768.0);
    }
    r->stats.frames_pulled += n;
    return n;
}

double rab_fill_ms(const RabRing* r) { return r ? fill_of(r) : 0.0; }

void rab_resume_after_sink(RabRing* r)
{
    if (!r) return;
    // A ring below its target must fill again before it plays; a fuller one goes on at once. The
    // rate control restarts from zero either way.
    if (fill_of(r) < r->cfg.target_ms) r->primed = 0;
    r->integral = 0;
    r->correction = 0;
    r->fill_filtered = 0;
    r->step = r->cfg.in_rate / r->cfg.out_rate;
}

void rab_get_stats(const RabRing* r, RabStats* out)
{
    if (r && out) *out = r->stats;
}
