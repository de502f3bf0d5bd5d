// Card-file helpers that touch no card record: the launcher's summary of a
// file, writing a freshly formatted file, and creating the card folder.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "devices/cards/memcard_files.h"
#include "devices/cards/memcard_image.h"
#include "platform/psx_files.h"

namespace {

// Summarises a card file, writes a blank one and builds a folder path, with failures reported
// through return codes and output fields. The three entry points share no state, and formatting
// does not call the folder helper.
bool is_separator(char c) { return c == '/' || c == '\\'; }

bool make_dir(const std::string& path)
{
    std::error_code ec;
    // An existing folder makes create_directory return false, so the second query decides and a
    // repeated call still succeeds.
    if (std::filesystem::create_directory(path, ec)) return true;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

int memcard_summary_path(const char* path, MemcardSummary* out)
{
    if (!out) return -1;
    *out = MemcardSummary{};
    out->total_blocks = 15;
    // A missing path or file still returns 0; callers tell it apart by opened staying 0.
    if (!path || !path[0]) return 0;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    out->opened = 1;
    std::vector<uint8_t> buf(kMemcardBytes);
    const size_t n = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    out->size = (int64_t)n;
    memcard_summarise_bytes(buf.data(), n, out);
    std::error_code ec;
    const auto when = std::filesystem::last_write_time(path, ec);
    if (!ec) {
        const auto sys = std::chrono::file_clock::to_sys(when);
        out->mtime = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
    }
    // The read stops at kMemcardBytes, so the size on disk replaces the byte count and a longer
    // file shows its real length.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) out->size = (int64_t)size;
    return 0;
}

int memcard_format_file(const char* path)
{
    if (!path || !path[0]) return -1;
    std::vector<uint8_t> image(kMemcardBytes);
    memcard_format(image.data());
    return psx::atomic_write_file(path, image.data(), image.size()) ? 0 : -1;
}

int memcard_ensure_dir(const char* folder)
{
    if (!folder || !folder[0]) return -1;
    std::string dir = folder;
    while (dir.size() > 1 && is_separator(dir.back())) dir.pop_back();
    // For "/a/b" this makes "/a", and the last call makes "/a/b"; only that last result counts.
    for (size_t i = 1; i < dir.size(); ++i) {
        if (!is_separator(dir[i])) continue;
        if (i == 2 && dir[1] == ':') continue; // "C:\" is no folder to create
        make_dir(dir.substr(0, i));
    }
    return make_dir(dir) ? 0 : -1;
}
