/* The player's save states: twelve numbered slots per BIOS, disc and mod
   set, each a state blob file (".pst") with a thumbnail (".thumb") and the
   texture packs' residency record (".hdres") beside it. Saves and loads are
   requested anywhere and carried out at the next safe point, where the guest
   can be resumed at a known PC. Emulation thread only. Plain C; functions
   answer 1 on success and 0 on failure. */
#ifndef PSX_SAVESTATE_H
#define PSX_SAVESTATE_H

#include <stddef.h>
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SAVESTATE_SLOTS 12
#define SAVESTATE_THUMB_MAGIC 0x48545350u /* "PSTH" */
#define SAVESTATE_THUMB_W 128
#define SAVESTATE_THUMB_H 96
#define SAVESTATE_MIGRATION_MARKER ".pst_bios_isolated"

/* ---- slots and slot files ---- */
void savestate_configure(const char* root, uint32_t bios_checksum, uint32_t entry_pc, const char* bios_token,
                         uint32_t openbios_word_sum);
/* Disc token "_disc<n>" for n > 0, none otherwise. */
void savestate_set_disc_scope(int n);
/* Empty or null: valid, no token; 64 characters of 0-9a-f: valid, token
   "_mods_<id>"; anything else invalid. A change cancels pending requests.
   Returns the validity. */
int savestate_set_content_scope(const char* id);
void savestate_set_title_blocked(int blocked);
int savestate_title_blocked(void);
int savestate_slot_path(int slot, char* buffer, size_t size);
int savestate_slot_exists(int slot);
int savestate_slot_mtime(int slot, int64_t* out_time);
/* The whole "pst" file (1 byte to 16 MiB) in a malloc'ed buffer. */
int savestate_read_slot(int slot, uint8_t** out, size_t* out_size);
/* Replaces the slot's "pst" file with the blob; an earlier file survives a
   failed write. */
int savestate_write_slot(int slot, const uint8_t* data, size_t length);
/* "not_configured" or "missing", else the header check against this build. */
int savestate_slot_compatible(int slot, char* reason, size_t size);
int savestate_capture_thumb(int slot);
int savestate_read_thumb(int slot, uint32_t* pixels, int width, int height);
const char* savestate_dir(void);
const char* savestate_root_dir(void);
const char* savestate_bios_token(void);
uint32_t savestate_openbios_wordsum(void);
void savestate_get_integrity(uint32_t* bios_checksum, uint32_t* entry_pc);

/* ---- requests and the safe-point poll ---- */
typedef struct SavestateStatus {
    uint32_t generation;
    uint32_t pending;
    int32_t last_ok;
    uint32_t last_op_is_load;
    int32_t last_slot;
} SavestateStatus;

int savestate_request_save(int slot);
int savestate_request_load(int slot);
int savestate_request_save_protocol(int slot);
int savestate_request_load_protocol(int slot);
int savestate_request_load_blob_protocol(const uint8_t* blob, size_t length);
int savestate_pending(void);
void savestate_get_status(SavestateStatus* out);
void savestate_status_json(char* buffer, size_t size);
int savestate_take_load_completed(void);
int savestate_take_load_failed(void);
int savestate_take_save_failed(void);
uint32_t savestate_last_save_pc(void);
/* Carries out the pending requests; a successful load resumes the guest at
   the loaded PC and does not return. */
void savestate_run_pending(CPUState* cpu, uint32_t resume_hint);

/* Forgets the configuration, scopes and requests (a new session). */
void savestate_reset(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_SAVESTATE_H */
