// The movie list "liste.txt": one movie folder name per line. Names are
// joined to the pack root, so anything that could leave it (separators,
// drive colons, "." and "..") is skipped along with comments.
#include <string.h>

#include "devices/fmv_hd/fmv_hd_format.h"

namespace {

bool usable(const char* s, size_t n)
{
    if (n == 0 || s[0] == '#') return false;
    if ((n == 1 && s[0] == '.') || (n == 2 && s[0] == '.' && s[1] == '.')) return false;
    for (size_t i = 0; i < n; ++i)
        if (s[i] == '/' || s[i] == '\\' || s[i] == ':' || s[i] == '\0') return false;
    return true;
}

} // namespace

int fmv_hd_list_next(const char* text, size_t size, size_t* pos, const char** name, size_t* length)
{
    if (!text || !pos) return 0;
    size_t p = *pos;
    while (p < size) {
        while (p < size && (text[p] == '\r' || text[p] == '\n')) ++p;
        const size_t start = p;
        while (p < size && text[p] != '\r' && text[p] != '\n') ++p;
        if (usable(text + start, p - start)) {
            *pos = p;
            if (name) *name = text + start;
            if (length) *length = p - start;
            return 1;
        }
    }
    *pos = p;
    return 0;
}
