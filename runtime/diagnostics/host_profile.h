// Host timing spans and frame stamps, the guest cycle profile, the guest CPU
// registration, and the interface-only host PC sampler and starvation ring.
// The writers other subsystems call are declared in diag_hooks.h.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/diag_hooks.h"

extern "C" {

typedef struct HostSpan {
    uint64_t start_us;
    uint32_t dur_us, frame, value;
    uint16_t kind, on_emu_thread;
} HostSpan;
#define HOST_SPAN_RING 65536u
#define HOST_FRAME_STAMP_RING 131072u

void host_span_record(uint16_t kind, uint64_t start_us, uint64_t dur_us, uint32_t value);
uint64_t host_span_total(void);
int host_span_get(uint64_t n, HostSpan *out);
const char *host_span_kind_name(uint32_t kind);
uint64_t host_frame_stamp_total(void);
int host_frame_stamp_get(uint64_t n, uint32_t *frame, uint64_t *time_us, uint32_t *a, uint32_t *b,
                         uint32_t *page_faults, uint32_t *read_kib);

typedef struct GuestCycleSample {
    uint64_t cycle;
    uint32_t frame, block, fn, ra, native, disp, weight;
    uint8_t phase, flags; // flags bit 0: inside an exception
} GuestCycleSample;
#define GUEST_CYCLE_PROFILE_SIZE 0x80000u

uint32_t guest_cycle_profile_install(void);
void gcp_record(uint64_t cycle, uint32_t weight);
uint32_t guest_cycle_profile_period(void);
uint64_t guest_cycle_profile_total(void);
uint32_t guest_cycle_profile_capacity(void);
uint64_t guest_cycle_profile_oldest(void);
int guest_cycle_profile_get(uint64_t n, GuestCycleSample *out);
int gcp_sample_fn(uint64_t n, uint32_t *fn, int *skip);
int guest_cycle_profile_write_csv(const char *path, uint32_t frame_lo, uint32_t frame_hi, uint64_t *count,
                                  uint64_t *weight_sum);

uint32_t debug_guest_ra(void);
uint32_t debug_guest_sp(void);

typedef struct HostPcSample {
    uint64_t pc;
    uint32_t tid, flags;
} HostPcSample;
void host_sampler_start(void);
int host_sampler_supported(void);
uint64_t host_sampler_seq(void);
const void *host_sampler_image_base(void);
int host_sampler_get(uint64_t n, HostPcSample *out);

typedef struct StarvationRecord {
    uint64_t seq, cyc, us;
    uint32_t func, store_pc;
    uint8_t kind, in_exc;
} StarvationRecord;
uint64_t starvation_ring_total(void);
int starvation_ring_get(uint64_t n, StarvationRecord *out);

}  // extern "C"

// The CSV text of the guest cycle profile's records with frame_lo <= frame
// <= frame_hi (header line first), appended to out.
void guest_cycle_profile_csv(std::string *out, uint32_t frame_lo, uint32_t frame_hi, uint64_t *count,
                             uint64_t *weight_sum);
