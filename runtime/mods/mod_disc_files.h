// Mod code's access to the game's files as the game will see them: the disc
// in the drive (the derived disc when the plan made one), walked through its
// ISO 9660 tree on the effective user view, i.e. with the committed plan's
// disc writes and overlays applied. A per-thread read session keeps one
// opened image across many reads of a long job.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/disc/disc_iso_reader.h"

extern "C" {
// 1 on success. A null buffer (capacity 0) asks only for the size.
int psx_mod_read_disc_file(const char* path, void* buffer, uint32_t capacity, uint32_t* out_size);
int psx_mod_disc_file_extent(const char* path, uint32_t* out_lba, uint32_t* out_size);
}

namespace KelvaniteV4 {

// Largest file the readers accept: 360,000 sectors of 2048 bytes.
constexpr uint32_t kModDiscFileLimit = 737280000u;

struct ModDiscReadSessionState {
    uint32_t depth = 0;
    std::string path;
    std::unique_ptr<PS1::ISOReader> reader;
};
ModDiscReadSessionState& mod_disc_read_session_state();

// Opens and closes this thread's read session; the kept reader closes when
// the outermost session ends.
void mod_disc_read_session_open();
void mod_disc_read_session_close();
struct ModDiscReadSession {
    ModDiscReadSession() { mod_disc_read_session_open(); }
    ~ModDiscReadSession() { mod_disc_read_session_close(); }
    ModDiscReadSession(const ModDiscReadSession&) = delete;
    ModDiscReadSession& operator=(const ModDiscReadSession&) = delete;
};

// Outside a session opens `caller`; inside one reuses the session's reader
// for the same path. Null when the image does not open.
PS1::ISOReader* mod_disc_read_reader(const std::string& path, PS1::ISOReader& caller);

// A path as UTF-8 text.
inline std::string mod_path_utf8(const std::filesystem::path& p)
{
    const auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

// The image files are read from; empty when there is none.
std::string mod_disc_files_image_path();

bool read_effective_user_sector(PS1::ISOReader& reader, uint32_t lba, uint8_t out[2048]);
bool find_effective_file(PS1::ISOReader& reader, const std::string& path, uint32_t& lba, uint32_t& size,
                         bool& is_directory);

// The file's whole sectors (size rounded up to 2048, the last sector's tail
// included). maximum 0: no maximum beyond the reader's limit. On failure the
// error holds the path, ": " and the reason.
bool mod_runtime_read_disc_file_sectors(const std::string& path, uint32_t maximum, std::vector<uint8_t>& out,
                                        uint32_t& lba, uint32_t& size, std::string* error);

// Called while long reads run (every 2 MiB), so the host can pump events.
void mod_runtime_set_progress_hook(void (*hook)(void));

} // namespace KelvaniteV4
