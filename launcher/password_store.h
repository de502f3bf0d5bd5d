/* The password store of a cartridge game that saves by password: either a
   22-byte record inside the game's save file or a plain text file, as the
   host's game info offers. Reached only by a profile that sets one of the
   two paths; the PlayStation profile sets neither. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PASSWORD_RECORD_SIZE 22
#define PASSWORD_DIGITS 12
/* "dddd-dddd-dddd" and its terminator */
#define PASSWORD_TEXT_SIZE 128

typedef struct PasswordStorePaths {
    const char* record_path; /* the save file holding the record; null or "" for none */
    int32_t record_min_size; /* the save file's least size; 2048 when not positive */
    int32_t record_offset;   /* where the record sits; negative counts as 0 */
    const char* text_path;   /* used only without a record file */
} PasswordStorePaths;

/* Decodes a record: 1 with "%u%u%u%u-%u%u%u%u-%u%u%u%u" in text (at least
   15 bytes) when magic, version, every digit and the check byte are good;
   else 0 and an empty text. */
int password_record_decode(const uint8_t* record, size_t size, char* text, size_t text_size);
/* The record of twelve digits 1..8. */
void password_record_encode(const uint8_t digits[PASSWORD_DIGITS], uint8_t record[PASSWORD_RECORD_SIZE]);
/* Reads exactly twelve digits '1'..'8' out of a text, skipping blanks,
   tabs, line breaks and '-'; 0 for anything else or a thirteenth digit. */
int password_text_digits(const char* text, uint8_t digits[PASSWORD_DIGITS]);

/* The password as shown: from the record (empty when missing or damaged),
   or the text file's first line. */
void password_store_reload(const PasswordStorePaths* paths, char* text, size_t text_size);
/* Stores a password: into the record (the text must be twelve digits; the
   save file is created or grown with zero bytes to its size first), or as
   the text file's only line. 1 when written; a refused text or a failed
   write changes no file. */
int password_store_commit(const PasswordStorePaths* paths, const char* text);

#ifdef __cplusplus
}
#endif
