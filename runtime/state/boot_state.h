/* The state blob: the whole emulated machine as one byte string, a 36-byte
   header naming the build and memory layout, then tagged sections (memory
   regions and device records), each raw or zlib-compressed. One writer
   makes every blob; the loader checks the header against this build,
   validates every section and only then applies them in blob order.
   Emulation thread only, where no translated block is in progress. Plain C;
   functions answer 1 on success and 0 on failure. */
#ifndef PSX_BOOT_STATE_H
#define PSX_BOOT_STATE_H

#include <stddef.h>
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BOOT_STATE_MAGIC 0x50535842u /* "BXSP" */
#define BOOT_STATE_VERSION 9u
#define BOOT_STATE_VERSION_MIN 7u
#define BOOT_STATE_CODEGEN_HASH 0x1BF58ED4u
#define BOOT_STATE_ABI 34u
#define BOOT_STATE_CODEGEN_VERSION 18u
#define BOOT_STATE_HEADER_BYTES 36u
#define BOOT_STATE_MAX_BYTES 67108864u /* 64 MiB: blobs, sections, raw lengths */
#define BOOT_STATE_RAM8_COOKIE 0x384D4252u
#define BOOT_STATE_COOKIE_SALT 0xEFC26E8Eu

/* Section ids. */
enum {
    BS_CPU = 1,
    BS_RAM = 2,
    BS_SCRATCHPAD = 3,
    BS_IRQ = 4,
    BS_TIMERS = 5,
    BS_CYCLES = 6,
    BS_GPU = 7,
    BS_VRAM = 8,
    BS_SPU = 9,
    BS_SPU_RAM = 10,
    BS_CDROM = 11,
    BS_DMA = 12,
    BS_SIO = 13,
    BS_DIRTY = 14,
    BS_MDEC = 15,
    BS_ICACHE = 16,
    BS_MOD_MEMORY = 17,
    BS_GAME_STARTED = 18,
    BS_CYCLE_SCALE = 19,
    BS_CPU_TIMING = 20,
    BS_SPU_CD = 21,
};

#define BS_CPU_WORDS 131u
#define BS_CPU_BYTES 524u
#define BS_CPU_TIMING_BYTES 48u
#define BS_VRAM_BYTES 1048576u

/* Writer sink: a growing memory buffer; raw = 1 never compresses. */
typedef struct BsWriter {
    uint8_t* data;
    uint64_t used;
    uint64_t capacity;
    int raw;
} BsWriter;

/* Appends n bytes, growing the buffer; 0 when it cannot grow. */
int bs_writer_put(BsWriter* w, const void* bytes, size_t n);

/* Flushes the clock, services the devices and writes the whole machine. 0 at
   the first failed step (the sink then holds a partial blob). */
int boot_state_save_to(BsWriter* w, CPUState* cpu, uint32_t bios_id, uint32_t entry_id);
/* A compressed blob written to path through a temporary and a rename, so an
   earlier file there survives a failed save. */
int boot_state_save(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, const char* path);
/* Why the last boot_state_save that failed did (with the system's reason
   for a file that cannot be written), in a static buffer. */
const char* boot_state_last_save_error(void);
/* Compressed blob in a new malloc'ed buffer the caller frees; on failure
   both outputs are null/0. */
int boot_state_save_buffer(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, uint8_t** out, size_t* out_len);
/* Uncompressed blob with VRAM taken through the dirty-row mirror (rewind and
   the self-check). */
int boot_state_save_buffer_raw(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, uint8_t** out,
                               size_t* out_len);

/* One-shot capture when the game starts: at most 511 characters of path. */
void boot_state_set_capture(const char* path, uint32_t bios_id, uint32_t entry_id);
/* Writes the armed capture (if any) and disarms, whatever the outcome. */
void boot_state_trigger_capture(CPUState* cpu);

/* VRAM mirror of the raw saves. */
uint32_t boot_state_last_vram_dirty_rows(void);
int boot_state_last_vram_incremental(void);
void boot_state_vram_mirror_reset(void);

/* Header check against this build: 1 when nothing differs; else 0 and the
   comma-separated reasons in reason (cleared first; may be null). */
int boot_state_check_buffer(const uint8_t* blob, size_t size, uint32_t bios_id, uint32_t entry_id, char* reason,
                            size_t reason_size);
/* 1 when every section was validated and applied. A blob refused before
   applying leaves the machine untouched; *applied (may be null) tells the
   caller whether applying began, so it can restore a backup. */
int boot_state_load_buffer_tracked(const uint8_t* blob, size_t size, uint32_t bios_id, uint32_t entry_id,
                                   CPUState* cpu, int* applied);
int boot_state_load_buffer(const uint8_t* blob, size_t size, uint32_t bios_id, uint32_t entry_id, CPUState* cpu);
/* Why the last load that failed did (the file, the section and the field
   where one is to blame), in a static buffer. */
const char* boot_state_last_error(void);
/* Reads the whole file (36 bytes to 64 MiB) and loads it. */
int boot_state_load_tracked(const char* path, uint32_t bios_id, uint32_t entry_id, CPUState* cpu, int* applied);
int boot_state_load(const char* path, uint32_t bios_id, uint32_t entry_id, CPUState* cpu);

/* This machine's layout cookie as the header carries it. */
uint32_t boot_state_layout_cookie(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_BOOT_STATE_H */
