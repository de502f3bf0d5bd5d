// SRAM import and clear behind a verified backup.
#include "sram_backup.h"

#include <stdio.h>

#include <string>
#include <system_error>

#include "launcher_read_file.h"
#include "platform/psx_files.h"

namespace {

// Replaces or deletes a save file, each time after back_up has copied it to a ".bak" beside it.
// The three results let the callers differ: an import stops only on failed, since a missing save
// has nothing to lose, while a clear needs done.
enum class Backup { none, done, failed };

Backup back_up(const std::string& sram)
{
    std::error_code ec;
    if (!std::filesystem::exists(sram, ec)) return Backup::none;
    std::string bytes, again;
    const std::string bak = sram + ".bak";
    std::string why;
    if (!launcher::read_file(sram, bytes)) {
        fprintf(stderr, "[launcher] cannot read %s; it stays as it is\n", sram.c_str());
        return Backup::failed;
    }
    // The copy is read again and compared byte for byte, so a write that only seemed to succeed
    // does not count. Each run replaces the previous ".bak".
    if (!psx::atomic_write_file(bak, bytes, &why) || !launcher::read_file(bak, again) || again != bytes) {
        fprintf(stderr, "[launcher] backup %s failed (%s); the save stays as it is\n", bak.c_str(),
                why.empty() ? "it reads back different" : why.c_str());
        return Backup::failed;
    }
    return Backup::done;
}

}  // namespace

extern "C" {

int launcher_sram_import(const char* sram_path, const char* source_path)
{
    if (!sram_path || !*sram_path || !source_path || !*source_path) return 0;
    std::string bytes;
    // The source is read before the backup is made, so importing "<save>.bak" itself still
    // restores the old bytes although back_up then overwrites that file.
    if (!launcher::read_file(source_path, bytes)) {
        fprintf(stderr, "[launcher] cannot read %s\n", source_path);
        return 0;
    }
    if (back_up(sram_path) == Backup::failed) return 0;
    std::string why;
    if (!psx::atomic_write_file(sram_path, bytes, &why)) {
        fprintf(stderr, "[launcher] cannot write %s (%s)\n", sram_path, why.c_str());
        return 0;
    }
    return 1;
}

int launcher_sram_clear(const char* sram_path)
{
    if (!sram_path || !*sram_path || back_up(sram_path) != Backup::done) return 0;
    std::error_code ec;
    if (!std::filesystem::remove(sram_path, ec)) {
        fprintf(stderr, "[launcher] cannot delete %s (%s)\n", sram_path, ec.message().c_str());
        return 0;
    }
    return 1;
}

}  // extern "C"
