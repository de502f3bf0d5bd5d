// Internal to the session units: the session record, the file-scope state
// they share and the reset of upload tracking.
#pragma once
#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "textures/hd_texture_draw_query.h"

struct DuckTexturePack;
struct HdComposition;
struct HdTexturePack;

struct HdRestageRecord {
    uint16_t x, y, width, height;
};

struct HdTextureCounters {
    uint64_t draw_queries, matched_draws, ready_draws, applied_draws, composition_hits, composition_builds,
        composition_pixels, gl_uploads, gl_evictions;
};

struct HdTextureSession {
    std::string path;
    HdTexturePack* beetle = nullptr; // the CRC-named reader; may be null
    DuckTexturePack* duck = nullptr; // the hash-named reader; never null once installed
    bool replacements = false;
    bool dump = false;
    bool dump_failed = false;
    bool copy_open = false;
    std::vector<std::shared_ptr<HdComposition>> compositions; // at most 256, 64 MiB of pixels
    uint64_t composition_bytes = 0;
    uint64_t use_clock = 0;
    std::string last_error;
    std::deque<std::string> notes;
    std::vector<HdRestageRecord> restage;
    HdTextureCounters counters{};

    HdTextureSession() = default;
    HdTextureSession(const HdTextureSession&) = delete;
    HdTextureSession& operator=(const HdTextureSession&) = delete;
    ~HdTextureSession();
};

struct HdTextureSessionGlobals {
    std::unique_ptr<HdTextureSession> session;
    const uint16_t* native_vram = nullptr;
    bool dumps_suppressed = false;
    uint64_t composition_serial = 0;
    uint64_t generation = 1;
    // A session left at process end: readers destroyed, the neutral hook
    // row back; the renderer is not touched.
    ~HdTextureSessionGlobals();
};
extern HdTextureSessionGlobals g_hd_session;

constexpr uint64_t kHdVramWords = 0x80000;

// Empties both readers' tracking (and the renderer's replacement textures).
void hd_session_reset_tracking(HdTextureSession& s);

// The query of a textured draw; false when the draw gives none.
bool hd_session_build_query(uint32_t texpage, int clut_x, int clut_y, const int32_t box[4], uint32_t window,
                            HdTextureDrawQuery& q);

// The CRC-named reader's usable entries (duplicates left out).
uint64_t hd_session_crc_usable(const HdTexturePack* pack);

// Offers a draw to the dumper while dumping runs.
void hd_session_dump_query(HdTextureSession& s, const HdTextureDrawQuery& q, int semi);

// The hook row: installed while a session exists, the neutral row otherwise.
void hd_session_install_hooks(bool installed);
