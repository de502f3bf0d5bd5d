// The password record and text as outside input: the first two bytes place
// the record in the rest (a save file); the rest is also tried as a typed
// password. Whatever decodes must encode back to the same bytes, and a
// text that is accepted must read back as the same twelve digits.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "launcher/password_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const size_t at = (size_t(data[0]) << 8 | data[1]) % (size - 1);
    const uint8_t* file = data + 2;
    const size_t file_size = size - 2;

    char shown[PASSWORD_TEXT_SIZE];
    const size_t avail = at <= file_size ? file_size - at : 0;
    if (password_record_decode(file + at, avail, shown, sizeof shown)) {
        uint8_t digits[PASSWORD_DIGITS];
        uint8_t again[PASSWORD_RECORD_SIZE];
        if (!password_text_digits(shown, digits)) abort();
        password_record_encode(digits, again);
        if (memcmp(again, file + at, PASSWORD_RECORD_SIZE) != 0) abort();
    } else if (shown[0]) {
        abort();  // a refused record shows nothing
    }

    const std::string typed(reinterpret_cast<const char*>(file), file_size);
    uint8_t digits[PASSWORD_DIGITS];
    if (password_text_digits(typed.c_str(), digits)) {
        uint8_t record[PASSWORD_RECORD_SIZE];
        password_record_encode(digits, record);
        uint8_t back[PASSWORD_DIGITS];
        if (!password_record_decode(record, sizeof record, shown, sizeof shown)) abort();
        if (!password_text_digits(shown, back) || memcmp(back, digits, sizeof back) != 0) abort();
    }
    return 0;
}
