// Password record and text file. The record's check byte is an 8-bit
// multiplicative hash of the twelve digit bytes; the save file around the
// record is kept byte for byte and replaced whole, never half-written.
#include "password_store.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "launcher_read_file.h"
#include "platform/psx_files.h"

namespace {

const char kMagic[8] = {'T', 'Q', 'Z', 'P', 'A', 'S', 'S', 0};
constexpr uint8_t kVersion = 1;

// Each step multiplies by 33 and adds a digit, keeping the low eight bits: 0x5A is 90, and a first
// digit of 1 gives 2971, kept as 155. The order of the digits therefore matters. As 33 is odd,
// changing a single digit always changes the result.
uint8_t check_byte(const uint8_t* digits)
{
    uint8_t h = 0x5A;
    for (int i = 0; i < PASSWORD_DIGITS; i++) h = uint8_t(h * 33u + digits[i]);
    return h;
}

bool has(const char* s) { return s && *s; }

void put(char* text, size_t size, const char* value)
{
    if (!text || !size) return;
    snprintf(text, size, "%s", value);
}

size_t record_offset(const PasswordStorePaths* p) { return p->record_offset > 0 ? size_t(p->record_offset) : 0; }

}  // namespace

extern "C" {

int password_record_decode(const uint8_t* record, size_t size, char* text, size_t text_size)
{
    // Cleared before any test, so each refusal below leaves an empty text.
    put(text, text_size, "");
    if (!record || size < PASSWORD_RECORD_SIZE) return 0;
    if (memcmp(record, kMagic, sizeof kMagic) != 0 || record[8] != kVersion) return 0;
    // Layout: bytes 0 to 7 magic, 8 version, 9 to 20 the digits as plain values (not characters),
    // 21 the check byte.
    const uint8_t* d = record + 9;
    for (int i = 0; i < PASSWORD_DIGITS; i++)
        if (d[i] < 1 || d[i] > 8) return 0;
    if (record[21] != check_byte(d)) return 0;
    char shown[40];  // room for the formatter's worst case; digits are 1..8
    snprintf(shown, sizeof shown, "%u%u%u%u-%u%u%u%u-%u%u%u%u", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8],
             d[9], d[10], d[11]);
    put(text, text_size, shown);
    return 1;
}

void password_record_encode(const uint8_t digits[PASSWORD_DIGITS], uint8_t record[PASSWORD_RECORD_SIZE])
{
    // The digits are not range-checked here, and a record with one outside 1..8 would be refused
    // on decoding. The commit below passes only digits that password_text_digits accepted.
    memcpy(record, kMagic, sizeof kMagic);
    record[8] = kVersion;
    memcpy(record + 9, digits, PASSWORD_DIGITS);
    record[21] = check_byte(digits);
}

int password_text_digits(const char* text, uint8_t digits[PASSWORD_DIGITS])
{
    int n = 0;
    for (const char* c = text ? text : ""; *c; c++) {
        if (*c == ' ' || *c == '\t' || *c == '\r' || *c == '\n' || *c == '-') continue;
        // The count is tested before the store, so a thirteenth digit cannot write past the array.
        // On a refusal, digits may already be partly filled.
        if (*c < '1' || *c > '8' || n == PASSWORD_DIGITS) return 0;
        digits[n++] = uint8_t(*c - '0');
    }
    return n == PASSWORD_DIGITS;
}

void password_store_reload(const PasswordStorePaths* paths, char* text, size_t text_size)
{
    put(text, text_size, "");
    if (!paths) return;
    std::string bytes;
    if (has(paths->record_path)) {
        if (!launcher::read_file(paths->record_path, bytes)) return;
        const size_t at = record_offset(paths);
        // The offset is compared first because the subtraction is unsigned and would wrap if the
        // offset lay beyond the file's end.
        if (at > bytes.size() || bytes.size() - at < PASSWORD_RECORD_SIZE) return;
        password_record_decode(reinterpret_cast<const uint8_t*>(bytes.data()) + at, PASSWORD_RECORD_SIZE, text,
                               text_size);
        // A record path settles the source: even a damaged record does not fall back to the text
        // file.
        return;
    }
    if (!has(paths->text_path) || !launcher::read_file(paths->text_path, bytes)) return;
    std::string line = bytes.substr(0, bytes.find('\n'));
    if (line.size() > PASSWORD_TEXT_SIZE - 1) line.resize(PASSWORD_TEXT_SIZE - 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    put(text, text_size, line.c_str());
}

int password_store_commit(const PasswordStorePaths* paths, const char* text)
{
    if (!paths) return 0;
    if (!has(paths->record_path)) {
        if (!has(paths->text_path)) return 0;
        // A text file takes whatever text it is given, with no digit check; null is stored as an
        // empty line.
        return psx::atomic_write_file(paths->text_path, std::string(text ? text : "") + "\n") ? 1 : 0;
    }
    uint8_t digits[PASSWORD_DIGITS];
    if (!password_text_digits(text, digits)) return 0;
    std::string file;
    launcher::read_file(paths->record_path, file);  // a missing file starts empty
    const size_t at = record_offset(paths);
    size_t size = paths->record_min_size > 0 ? size_t(paths->record_min_size) : 2048;
    // The record must fit even when the least size is too small: with offset 2040 and the default
    // 2048, the size becomes 2062. A file already longer keeps its length and its other bytes.
    if (at + PASSWORD_RECORD_SIZE > size) size = at + PASSWORD_RECORD_SIZE;
    if (file.size() < size) file.resize(size, '\0');
    uint8_t record[PASSWORD_RECORD_SIZE];
    password_record_encode(digits, record);
    memcpy(file.data() + at, record, sizeof record);
    return psx::atomic_write_file(paths->record_path, file) ? 1 : 0;
}

}  // extern "C"
