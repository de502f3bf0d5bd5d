// Rate-controlled resampling ring between the emulation thread (push) and
// the host audio thread (pull): a polyphase windowed-sinc resampler whose
// step is nudged so the fill stays near a target, keeping guest time and
// the sound card's clock from drifting apart. Callers serialise push and
// pull themselves (the audio stream lock).
#pragma once
#include <stdint.h>

typedef struct RabConfig {
    int32_t channels;
    double in_rate;
    double out_rate;
    int32_t taps;
    int32_t phases;
    double target_ms;
    double max_ms;
    double kp;
    double ki;
    double max_correction;
    double fill_tau_ms;
    double slew_pct_per_s;
    double deadband_ms;
} RabConfig;

typedef struct RabStats {
    uint64_t frames_pushed;
    uint64_t frames_pulled;
    uint64_t underrun_frames;
    uint64_t overrun_frames;
    double last_fill_ms;
    double last_correction;
} RabStats;

typedef struct RabRing {
    RabConfig cfg;
    int32_t half_taps;
    float* table;  // phases x taps
    float* buffer; // capacity x channels, interleaved
    uint64_t capacity;
    uint64_t write_pos;
    double read_pos;
    double step;
    double fill_filtered;
    double correction;
    double integral;
    double gain;
    int32_t primed;
    float last_left, last_right;
    RabStats stats;
} RabRing;

void rab_config_defaults(RabConfig* cfg);
// 0 on success; 1 null argument, 2 channels, 3 taps (below 4 or odd),
// 4 phases below 16, 5 a rate not above 0, 6 and 7 allocation failures.
int rab_init(RabRing* ring, const RabConfig* cfg);
void rab_free(RabRing* ring);
void rab_push(RabRing* ring, const int16_t* frames, uint32_t count);
uint32_t rab_pull(RabRing* ring, int16_t* out, uint32_t count);
double rab_fill_ms(const RabRing* ring);
void rab_resume_after_sink(RabRing* ring);
void rab_get_stats(const RabRing* ring, RabStats* out);
