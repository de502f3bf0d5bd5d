// The inspection server's request readers: any bytes as a request line and
// as the head of an HTTP request. Values always fit their buffers, escaped
// text holds no raw control character, and an allowed HTTP request's body
// starts inside the bytes received.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "diagnostics/debug_request.h"

namespace {

void check_text(const char *text, size_t size)
{
    if (strnlen(text, size) >= size) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const size_t n = size > DEBUG_REQUEST_MAX ? DEBUG_REQUEST_MAX : size;
    char line[DEBUG_REQUEST_MAX + 1];
    memcpy(line, data, n);
    line[n] = 0;

    const int shape = debug_request_shape(line);
    if (shape < DEBUG_REQUEST_BARE || shape > DEBUG_REQUEST_MALFORMED) abort();
    static const char *const kKeys[] = {"cmd", "id", "addr", "len", "val", ""};
    for (const char *key : kKeys) {
        for (size_t cap : {size_t(1), size_t(16), size_t(32), size_t(64), size_t(512)}) {
            char out[512];
            memset(out, 'x', sizeof out);
            const char *got = json_get_str(line, key, out, cap);
            if (got) {
                if (shape != DEBUG_REQUEST_OBJECT) abort(); // members exist only in objects
                check_text(out, cap);
            }
            if (cap < sizeof out && out[cap] != 'x') abort(); // wrote past the buffer
        }
        (void)json_get_int(line, key, -7);
        uint32_t v = 0;
        (void)json_get_hex(line, key, &v);
    }
    char escaped[64];
    json_escape_string(escaped, sizeof escaped, line);
    check_text(escaped, sizeof escaped);
    for (const char *p = escaped; *p; p++)
        if (static_cast<unsigned char>(*p) < 0x20) abort();

    uint32_t words[4];
    memcpy(words, data, n < sizeof words ? n : 0);
    char arr[40];
    size_t pos = 0;
    append_word_array(arr, sizeof arr, &pos, words, 4);
    if (pos >= sizeof arr) abort();

    size_t body = size_t(-1);
    const int verdict = debug_request_http_verdict(reinterpret_cast<const char *>(data), n, &body);
    if (verdict == DEBUG_HTTP_ALLOW) {
        if (body > n) abort();
        if (debug_request_http_body_length(reinterpret_cast<const char *>(data), body) > DEBUG_REQUEST_MAX * 10L + 9)
            abort();
    }
    return 0;
}
