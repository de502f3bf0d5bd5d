// Setup files of the code generator host.
#include "codegen/codegen_sidecar.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/psx_files.h"

namespace {

// Reads and writes the host's small text files, with the parsing kept apart from the file access
// so that it works on any buffer. Lines lose their trailing blanks here, and the stamp and file
// readers both build on the first-line reader.
std::string stripped(const char* b, const char* e)
{
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r' || e[-1] == '\n'))
        --e;
    return std::string(b, e);
}

} // namespace

bool codegen_sidecar_first_line(const char* text, size_t size, std::string* out)
{
    out->clear();
    if (!text)
        return false;
    const char* lf = static_cast<const char*>(std::memchr(text, '\n', size));
    *out = stripped(text, lf ? lf : text + size);
    return !out->empty();
}

std::vector<std::string> codegen_sidecar_lines(const char* text, size_t size, size_t max)
{
    std::vector<std::string> lines;
    if (!text)
        return lines;
    const char* at = text;
    const char* end = text + size;
    while (at < end && lines.size() < max) {
        const char* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        const char* stop = lf ? lf : end;
        lines.push_back(stripped(at, stop));
        // Stepping past the LF means a final one adds no entry: "a\n\nb\n" gives "a", "" and "b".
        at = lf ? lf + 1 : end;
    }
    return lines;
}

bool codegen_sidecar_stamp(const char* text, size_t size, long long* seconds)
{
    std::string line;
    if (!codegen_sidecar_first_line(text, size, &line) || line.size() > 63)
        return false;
    long long v = 0;
    for (char c : line) {
        // Tested before multiplying: at the largest v let through, 922337203685477579, v * 10 + 9
        // still fits.
        if (c < '0' || c > '9' || v > (9223372036854775807LL - 9) / 10)
            return false;
        v = v * 10 + (c - '0');
    }
    if (v <= 0)
        return false;
    *seconds = v;
    return true;
}

bool codegen_read_line_file(const std::string& path, std::string* out)
{
    out->clear();
    std::ifstream f(std::filesystem::u8path(path), std::ios::binary);
    if (!f)
        return false;
    std::string text(65536, '\0');
    f.read(text.data(), std::streamsize(text.size()));
    // A file shorter than the buffer is normal; the count read gives the real length.
    text.resize(size_t(f.gcount()));
    return codegen_sidecar_first_line(text.data(), text.size(), out);
}

bool codegen_write_line_file(const std::string& path, const std::string& text)
{
    if (path.empty())
        return false;
    const std::filesystem::path p = std::filesystem::u8path(path);
    if (text.empty()) {
        std::error_code ec;
        // Removing a file that does not exist sets no error, so clearing a choice twice succeeds
        // both times.
        std::filesystem::remove(p, ec);
        return !ec;
    }
    return psx::atomic_write_file(p, text + "\n");
}
