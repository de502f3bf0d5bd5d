// BIOS module pins: the sidecar's text both ways and the file digest.
#include "codegen/bios_module_pin.h"

#include <cstdio>
#include <cstring>

#include "core/psx_sha256.h"

namespace {

const char kHeader[] = "kelvanite-bios-module 1";

// The next line of [*at, end) without its LF (and one CR before it);
// false at the end of the text or for a last line without LF.
bool next_line(const char*& at, const char* end, std::string& line)
{
    const char* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
    if (!lf)
        return false;
    const char* stop = lf > at && lf[-1] == '\r' ? lf - 1 : lf;
    line.assign(at, stop);
    at = lf + 1;
    return true;
}

} // namespace

std::string bios_module_pin_text(const std::string& sha256_hex)
{
    return std::string(kHeader) + "\nsha256 " + sha256_hex + "\n";
}

int bios_module_pin_parse(const char* text, size_t size, std::string* out)
{
    if (!text)
        return 0;
    const char* at = text;
    const char* end = text + size;
    std::string line;
    if (!next_line(at, end, line) || line != kHeader)
        return 0;
    if (!next_line(at, end, line) || line.size() != 7 + 64 || line.compare(0, 7, "sha256 ") != 0)
        return 0;
    if (at != end)
        return 0;
    std::string hex = line.substr(7);
    for (char& c : hex) {
        if (c >= 'A' && c <= 'F')
            c = char(c - 'A' + 'a');
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return 0;
    }
    if (out)
        *out = hex;
    return 1;
}

std::string bios_module_file_sha256(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    unsigned char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        psx_sha256_update(&ctx, buf, n);
    if (std::ferror(f))
        ok = false;
    std::fclose(f);
    if (!ok)
        return {};
    uint8_t d[32];
    psx_sha256_final(&ctx, d);
    char hex[65];
    for (int i = 0; i < 32; i++)
        std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return std::string(hex, 64);
}
