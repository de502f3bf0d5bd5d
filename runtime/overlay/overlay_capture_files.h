// Overlay capture files: the capture JSON text of one snapshot, the file
// signature, and the commit that puts a written temporary in place as the
// latest capture, files it in the content-addressed history folder and
// notes it in the addendum (and, with a history directory, an immutable
// copy). Commits may run on several threads at once; one mutex orders them.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

// One snapshot as the capture writers hand it over: RAM and the four PC
// bitmaps (layouts of core/dirty_ram.h) plus the page bitmap naming the
// 4 KiB pages to write.
struct CaptureSnapshotView {
    const uint8_t* ram;
    uint32_t ram_size;
    const uint32_t* exec_pc;     // DIRTY_RAM_EXEC_PC_WORDS
    const uint32_t* dispatch_pc; // DIRTY_RAM_DISPATCH_WORDS
    const uint32_t* seg;         // 3 planes: KUSEG, KSEG0, KSEG1
    const uint32_t* pages;
    uint32_t page_words;
};

// 64-bit FNV-1a with this system's offset basis.
uint64_t capture_fnv64(const void* data, size_t size);
// Signature of a file's bytes; 0 when it cannot be read.
uint64_t capture_file_signature(const char* path);

// Sets the bits of the pages from start's page to the page holding end - 1
// (end clipped to the RAM size) that hold an executed word; widen adds one
// page at each side where that stays inside RAM.
void capture_executed_pages(uint32_t* out, uint32_t words, const uint32_t* exec_pc, uint32_t start, uint32_t end,
                            int widen);

// The capture JSON of the snapshot (an array of region objects).
std::string capture_json_text(const CaptureSnapshotView& v);
// The text with every white-space byte outside string literals removed.
std::string capture_json_compact(const std::string& text);

// The capture path (default "overlay_captures.json"); 0 when it is longer
// than 767 bytes (nothing changes then).
int capture_files_set_path(const char* path);
std::string capture_files_path();

// Writes the snapshot to tmp and forces it to disk: 1 on success (a failed
// file is removed).
int write_json_snapshot(const char* tmp, const CaptureSnapshotView& v);
// Commits a written temporary: the signature, or 0 when nothing was
// committed (the temporary is gone afterwards in every case).
uint64_t capture_commit_temp(const char* tmp, const char* reason, uint64_t sequence);
// Both steps with the temporary "<capture path>.<pid>.<sequence>.tmp".
uint64_t write_and_commit_snapshot(const CaptureSnapshotView& v, const char* reason, uint64_t sequence);

// Forgets the history configuration and the newest committed sequence
// (tests).
void capture_files_reset(void);
