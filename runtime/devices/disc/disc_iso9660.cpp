// ISO 9660 file access on top of the reader's sector reads: the primary
// volume descriptor, directory records and listings, lookup of paths of at
// most two components, whole-file reads, and the raw-sector probe. Every
// size read from the disc is bounded by the image and by its record.
#include <cstring>

#include "devices/disc/disc_cue.h"
#include "devices/disc/disc_iso_reader.h"
#include "devices/disc/disc_sector.h"

namespace PS1 {

namespace {

constexpr uint32_t kSectorBytes = 2048;
} // namespace

// Builds the value byte by byte, so neither host byte order nor the alignment of `p` matters. ISO
// 9660 stores these numbers in both byte orders, and the offsets used here address the
// little-endian copy.
uint32_t ISOReader::Read733(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The members change only after the sector has passed both checks, so a failed parse leaves their
// earlier values standing.
bool ISOReader::ParseVolumeDescriptor()
{
    uint8_t pvd[kSectorBytes];
    if (!ReadSector(16, pvd)) return false;
    if (pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0) return false;
    volume_id_.clear();
    // Spaces and zero bytes are dropped everywhere, not just at the end: "MY DISC" becomes
    // "MYDISC".
    for (int i = 40; i < 72; i++)
        if (pvd[i] != 0x00 && pvd[i] != 0x20) volume_id_.push_back((char)pvd[i]);
    root_extent_ = {Read733(pvd + 158), Read733(pvd + 166)};
    // the volume space size in logical blocks, counted here in 2048-byte sectors
    const uint32_t block = (uint32_t)pvd[128] | (uint32_t)pvd[129] << 8;
    // A block size of zero counts as 2048. The product is taken in 64 bits and rounded up to whole
    // sectors: 5 blocks of 512 bytes are 2560 bytes, hence 2 sectors.
    const uint64_t bytes = (uint64_t)Read733(pvd + 80) * (block ? block : kSectorBytes);
    const uint64_t sectors = (bytes + kSectorBytes - 1) / kSectorBytes;
    volume_sectors_ = sectors > UINT32_MAX ? UINT32_MAX : (uint32_t)sectors;
    return true;
}

// The caller must have all `record[0]` bytes in its buffer; ListFilesByLBA checks that before
// calling.
bool ISOReader::ParseDirectoryRecord(const uint8_t* record, ISOFileEntry& entry)
{
    const uint32_t length = record[0];
    if (length < 33) return false;
    entry.lba = Read733(record + 2);
    entry.size = Read733(record + 10);
    entry.is_directory = (record[25] & 0x02) != 0;
    uint32_t id_len = record[32];
    if (id_len == 0) return false;
    // A 33-byte record has no room for an identifier, so the clamp gives 0 and the second zero
    // test rejects it.
    if (id_len > length - 33) id_len = length - 33; // the identifier stays inside its record
    if (id_len == 0) return false;
    const uint8_t* id = record + 33;
    // One-byte identifiers 0 and 1 stand for the directory itself and its parent; ListFilesByLBA
    // filters both out by these names.
    if (id_len == 1 && id[0] == 0x00) {
        entry.name = ".";
    } else if (id_len == 1 && id[0] == 0x01) {
        entry.name = "..";
    } else {
        entry.name.clear();
        // The version suffix is cut: "MAIN.EXE;1" is listed as "MAIN.EXE".
        for (uint32_t i = 0; i < id_len && id[i] != ';'; i++) entry.name.push_back((char)id[i]);
    }
    return true;
}

std::vector<ISOFileEntry> ISOReader::ListFilesByLBA(uint32_t lba, uint32_t size)
{
    std::vector<ISOFileEntry> out;
    if (!opened_ || lba == 0 || size == 0) return out;
    // Directory sizes come from the disc: never read past the image.
    const uint32_t image = GetSectorCount();
    if (lba >= image) return out;
    // With an image of 100 sectors, `lba` 98 and `size` 8192, the 4 sectors wanted become 2 and
    // `limit` becomes 4096. This also bounds the allocation below.
    uint64_t sectors = ((uint64_t)size + kSectorBytes - 1) / kSectorBytes;
    uint64_t limit = size;
    if (sectors > image - lba) {
        sectors = image - lba;
        limit = sectors * kSectorBytes;
    }
    std::vector<uint8_t> buf((size_t)(sectors * kSectorBytes), 0);
    // One unreadable sector gives an empty list, never a partial one.
    for (uint64_t i = 0; i < sectors; i++)
        if (!ReadSector(lba + (uint32_t)i, buf.data() + i * kSectorBytes)) return out;

    uint64_t pos = 0;
    while (pos < limit) {
        uint32_t length = buf[(size_t)pos];
        // Records do not cross sectors, so a zero length is padding up to the next one: from
        // position 2000 the walk resumes at 2048. A zero at the start of a sector ends the
        // listing.
        if (length == 0) {
            if (pos % kSectorBytes == 0) break;
            pos = (pos / kSectorBytes + 1) * kSectorBytes;
            if (pos >= limit) break;
            length = buf[(size_t)pos];
            if (length == 0) break;
        }
        const uint64_t at = pos;
        pos += length;
        // A record may run past `limit` into the rest of its last sector, but not past the buffer.
        if (pos > buf.size()) break;
        ISOFileEntry entry;
        // Records too short to parse are skipped, and the walk goes on by their length.
        if (length >= 33 && ParseDirectoryRecord(buf.data() + at, entry) && entry.name != "." &&
            entry.name != "..")
            out.push_back(std::move(entry));
    }
    return out;
}

std::vector<ISOFileEntry> ISOReader::ListFiles(const std::string& directory)
{
    if (!opened_) return {};
    if (directory.empty()) return ListFilesByLBA(root_extent_.first, root_extent_.second);
    // Only the root is searched, so `directory` is a single name. A directory recorded with size 0
    // is still read as one sector.
    for (const ISOFileEntry& e : ListFilesByLBA(root_extent_.first, root_extent_.second))
        if (e.is_directory && KelvaniteV4::text_equal_ci(e.name, directory))
            return ListFilesByLBA(e.lba, e.size ? e.size : kSectorBytes);
    return {};
}

bool ISOReader::FindFile(const std::string& path, ISOFileEntry& entry)
{
    if (!opened_) return false;
    size_t sep = path.find('/');
    // A backslash counts only when there is no forward slash. The split is at the first separator,
    // and a leading one leaves `dir` empty, which means the root.
    if (sep == std::string::npos) sep = path.find('\\');
    const std::string dir = sep == std::string::npos ? std::string() : path.substr(0, sep);
    const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    for (const ISOFileEntry& e : ListFiles(dir)) {
        if (KelvaniteV4::text_equal_ci(e.name, name)) {
            entry = e;
            return true;
        }
    }
    return false;
}

// Returns the bytes copied, which fall short of the file's size when the buffer is smaller or a
// sector fails to read.
uint64_t ISOReader::ReadFile(const std::string& path, uint8_t* buffer, uint64_t capacity)
{
    if (!buffer) return 0;
    ISOFileEntry entry;
    if (!FindFile(path, entry)) return 0;
    const uint64_t n = capacity < entry.size ? capacity : entry.size;
    uint64_t done = 0;
    uint8_t sector[kSectorBytes];
    for (uint64_t i = 0; done < n && opened_; i++) {
        // Keeps the sector number from wrapping round to the start of the disc.
        if ((uint64_t)entry.lba + i > UINT32_MAX) break;
        if (!ReadSector(entry.lba + (uint32_t)i, sector)) break;
        // The last piece may be partial, hence the local sector buffer: 3000 bytes are copied as
        // 2048 and then 952, and nothing is written past `capacity`.
        const uint64_t take = n - done < kSectorBytes ? n - done : kSectorBytes;
        std::memcpy(buffer + done, sector, (size_t)take);
        done += take;
    }
    return done;
}

uint64_t ISOReader::GetFileSize(const std::string& path)
{
    ISOFileEntry entry;
    // A result of 0 means either a missing file or an empty one.
    return FindFile(path, entry) ? entry.size : 0;
}

// `*raw` is written only when the result is true.
bool ISOReader::FirstFileIsRaw(const std::string& path, bool* raw)
{
    if (!raw) return false;
    const std::filesystem::path p = KelvaniteV4::path_from_utf8(path);
    std::filesystem::path file = p;
    int32_t declared = 0;
    bool mixed = false;
    if (KelvaniteV4::path_has_extension_ci(p, ".cue")) {
        const KelvaniteV4::CueSheet sheet = KelvaniteV4::parse_cue_sheet(p);
        if (!sheet.ok || sheet.files.empty()) return false;
        file = sheet.files.front().path;
        for (const KelvaniteV4::CueTrack& t : sheet.tracks) {
            // Only tracks in the sheet's first file count.
            if (t.file_index != 0 || t.sector_size == 0) continue;
            if (declared != 0 && declared != t.sector_size) mixed = true;
            declared = t.sector_size;
        }
    }
    if (file.empty() || !KelvaniteV4::disc_is_regular_file(file)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 1) return false;
    // Differing sector sizes, or 2336-byte sectors, have no raw-or-cooked answer.
    if (mixed || declared == 2336) return false;
    if (declared == 2048 || declared == 2352) {
        *raw = declared == 2352;
        return true;
    }
    // Without a declared size of 2048 or 2352, the first 12 bytes decide by their sync pattern;
    // the file size decides only when they cannot all be read.
    uint8_t head[12] = {};
    in.seekg(0);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    *raw = in.gcount() == (std::streamsize)sizeof head ? disc_has_sync(head)
                                                         : size % 2352 == 0;
    return true;
}

} // namespace PS1
