/* The resident disc cache as native mod code sees it: ask for a pack of
   chosen disc files (with the committed plan's disc patches applied),
   query its files, derived data and the data at an LBA, log what was
   served and check guest memory against a digest. Plain C. */
#ifndef PSX_MODS_PSX_RESIDENT_H
#define PSX_MODS_PSX_RESIDENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PSXResidentPack PSXResidentPack;
typedef struct PSXResidentSink PSXResidentSink;

typedef int (*PSXResidentDeriveFn)(PSXResidentSink* sink, uint32_t file, const uint8_t* data, uint32_t length,
                                   int stock, void* user);

typedef struct PSXResidentSpecFile {
    const char* name;   /* ISO 9660 path on the disc */
    uint32_t size;      /* on the stock disc; 0: not checked */
    const char* sha256; /* null or 64 lower-case hex of the stock sectors */
} PSXResidentSpecFile;

typedef struct PSXResidentSpec {
    uint32_t size; /* sizeof(PSXResidentSpec) as the caller knows it */
    const char* title;
    const char* format;
    const PSXResidentSpecFile* files;
    uint32_t count;
    uint32_t mode;           /* 0 keep modified files, 1 refuse them */
    uint32_t max_file_bytes; /* 0: 737,280,000 */
    PSXResidentDeriveFn derive;
    void* user;
    uint32_t keep; /* older packs kept; 0: 3 */
} PSXResidentSpec;

typedef struct PSXResidentGuestRange {
    uint32_t begin;
    uint32_t end; /* exclusive */
} PSXResidentGuestRange;

PSXResidentPack* psx_resident_prepare(const PSXResidentSpec* spec);
int psx_resident_emit(PSXResidentSink* sink, uint32_t file, uint32_t kind, const uint8_t* key16,
                      const uint8_t* data, uint32_t length);

uint32_t psx_resident_file_count(const PSXResidentPack* pack);
const uint8_t* psx_resident_file(const PSXResidentPack* pack, uint32_t index, uint32_t* size, uint32_t* stored);
uint32_t psx_resident_file_lba(const PSXResidentPack* pack, uint32_t index);
uint32_t psx_resident_file_stock(const PSXResidentPack* pack, uint32_t index);
uint32_t psx_resident_modified_files(const PSXResidentPack* pack);
const uint8_t* psx_resident_find_lba(const PSXResidentPack* pack, uint32_t lba, uint32_t bytes, uint32_t* file);
uint32_t psx_resident_derived_count(const PSXResidentPack* pack);
const uint8_t* psx_resident_derived(const PSXResidentPack* pack, uint32_t index, uint32_t* file, uint32_t* kind,
                                    uint8_t* key16, uint32_t* size);
int psx_resident_guest_ranges_match(const PSXResidentGuestRange* ranges, uint32_t count, const char* hex);
uint32_t psx_resident_record(const char* op, int32_t file, uint32_t lba, uint32_t bytes, uint32_t served);
int psx_resident_status_json(char* buffer, uint32_t size);
int psx_resident_events_json(char* buffer, uint32_t size, uint64_t first_frame, uint64_t last_frame,
                             uint32_t most);

#ifdef __cplusplus
}
#endif

#endif /* PSX_MODS_PSX_RESIDENT_H */
