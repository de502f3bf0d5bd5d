/* Persistent game options: settings that live only in guest RAM fields (at
   most 32, 1 or 2 bytes each). At exit their values go to a small value file;
   at the next start the file is read back and each accepted value is kept,
   for a store hook that puts it in place of what the guest writes there.
   Free functions over file-scope state; plain C for generated code. */
#ifndef PSX_GAME_OPTIONS_H
#define PSX_GAME_OPTIONS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GAME_OPTIONS_MAX_FIELDS 32
#define GAME_OPTIONS_MAX_PATH 1023
#define GAME_OPTIONS_MAX_NAME 31

/* Arms the first min(count, 32) fields and reads the value file at `path`.
   mins/maxs may be null (no range). A path longer than 1023 bytes is refused
   and nothing is armed. */
void game_options_configure(const char* path, const uint32_t* addrs, const uint8_t* sizes,
                            const char* const* names, const int32_t* mins, const int32_t* maxs,
                            int count);

/* The value a guest store of `value` to `addr` should write: the kept value
   of the first armed field at that physical address, else `value`. */
uint32_t psx_game_option_store(uint32_t addr, uint32_t value);

/* The guest RAM the fields are read from: start-up hands in the bus's byte
   reader. Until then the fields read 0 and nothing is saved. */
typedef uint8_t (*game_options_read_byte_fn)(uint32_t address);
void game_options_set_ram_reader(game_options_read_byte_fn read_byte);

/* Writes the value file from current guest RAM (exit handler). */
void game_options_save_now(void);

/* The module state as one JSON object, snprintf-style: the output is cut at
   `size`, the result counts what would have been written. */
int game_options_debug_json(char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
