// The translator's one state record, shared by its units: tables and patch
// lists, the capture store, flags and counters. The mutex guards the tables,
// the lists and the store; the flags and counters are read without it.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "host/xlate/text_xlate_tables.h"

constexpr size_t kXlateCaptureMax = 60000;
constexpr uint32_t kXlateCaptureBytes = 96;
constexpr uint32_t kXlateRing = 32;

struct XlateCaptured {
    uint8_t text[kXlateCaptureBytes];
    uint8_t copied;
    uint16_t len;
    uint32_t addr, pc, ra;
    uint64_t count;
    uint8_t term;
    bool xl;
};

struct XlateState {
    std::mutex mtx;
    std::string lang = "en";
    std::string dir;
    XlateTables t;
    std::unordered_map<uint64_t, XlateCaptured> inv; // survives reloads
    // pending work, read without the mutex as a fast test
    std::atomic<int32_t> glyph_pending{0}, msg_inplace_pending{0}, msg_sep_pending{0}, vram_patch_n{0};
    std::atomic<bool> apply_armed{false}, capture_on{false};
    std::atomic<uint64_t> calls{0}, hits{0};
    std::atomic<uint32_t> scratch_ring[kXlateRing] = {};
    std::atomic<uint32_t> scratch_pos{0};
    std::atomic<int> allow_nul{-1}; // -1 unread
};

XlateState &xlate_state();
// The loader; the caller holds the mutex.
void xlate_load_tables_locked(XlateState &s);
// Patches matching VRAM applied (inside the rectangle unless force); the
// caller holds the mutex.
int xlate_vram_patches_apply_locked(XlateState &s, int x, int y, int w, int h, bool force);
