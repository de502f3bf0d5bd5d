// The two memory cards as files: 128 KiB raw images held in memory and
// mirrored in "card1.mcd" / "card2.mcd" (or the paths given per slot). A
// missing file is created formatted; a file that exists but cannot be
// opened, is short or does not hold a formatted card is reported and left
// as it is. Each completed guest write publishes the whole card through a
// temporary that replaces the file; bytes that follow the image in a file
// are kept and written back. Emulation thread only, except
// memcard_summary_path and memcard_format_file (own buffers, no card record).
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr uint32_t kMemcardBytes = 131072;
constexpr uint32_t kMemcardSectors = 1024;
constexpr uint32_t kMemcardSectorBytes = 128;
constexpr uint32_t kMemcardPathMax = 512;

struct MemcardSlotConfig {
    const char* path; // empty or null: "<folder>/card<n>.mcd"
    int enabled;      // 0: no card in this slot
};

// What the launcher shows of a card file.
struct MemcardSummary {
    uint32_t opened;
    uint32_t valid; // exactly 131072 bytes read and a card header
    uint32_t used_blocks;
    uint32_t total_blocks; // always 15
    uint8_t used[15];
    uint8_t spare;
    int64_t mtime; // seconds since 1970
    int64_t size;
};
static_assert(sizeof(MemcardSummary) == 48, "the summary is a 48-byte record");

// Extension codec: decodes or produces the bytes that follow the image.
// load returns a negative value to reject; save returns the byte count
// written (at most the capacity).
typedef int (*memcard_extension_load_fn)(uint32_t slot, const uint8_t* image, const uint8_t* ext,
                                         uint32_t ext_len);
typedef int (*memcard_extension_save_fn)(uint32_t slot, const uint8_t* image, uint8_t* out,
                                         uint32_t capacity);

// Releases both cards and loads them again: the folder is created when
// given; `slots` (two entries, may be null) can name paths or disable slots.
// Returns the number of cards present.
int memcard_init_slots(const char* folder, const MemcardSlotConfig* slots);
int memcard_init(const char* folder);

void memcard_format(uint8_t* image); // kMemcardBytes
int memcard_format_file(const char* path);

int memcard_is_present(uint32_t slot);
int memcard_read_sector(uint32_t slot, uint32_t sector, uint8_t* out);
int memcard_write_sector(uint32_t slot, uint32_t sector, const uint8_t* data);
// Publishes a dirty card that has a path; the result is kept for
// memcard_last_flush_result: 0 published, -1 write or replace failed,
// -2 refused (the file holds bytes this program must not overwrite).
void memcard_flush(uint32_t slot);
void memcard_flush_all(void);
int memcard_last_flush_result(uint32_t slot);

int memcard_export_raw(uint32_t slot, uint8_t* out);
int memcard_import_raw(uint32_t slot, const uint8_t* image);

int memcard_rebind_dir(const char* folder);
int memcard_rebind_paths(const char* path0, const char* path1);
int memcard_rebind_path(uint32_t slot, const char* path);
int memcard_reload_bound(void);

void memcard_set_extension_codec(memcard_extension_load_fn load, memcard_extension_save_fn save);
int memcard_extension_codec_active(void);

int memcard_summary_path(const char* path, MemcardSummary* out);

int memcard_debug_info(uint32_t slot, const char** path, uint8_t* first_bytes, int* present, int* dirty);
uint32_t memcard_debug_read_buffer(uint32_t slot, uint32_t offset, uint32_t length, uint8_t* out);

// Creates a folder and its parents ("/" or "\\" separated); 0 or -1.
int memcard_ensure_dir(const char* folder);
