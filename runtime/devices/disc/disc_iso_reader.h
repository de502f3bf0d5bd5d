// The disc image reader: mounts a cue sheet with its BINARY track files, a
// single image of 2352- or 2048-byte sectors, or a CHD, and presents it as
// LBA-addressed sectors with a track table and ISO 9660 file access.
// One reader serves one thread at a time.
#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PS1 {

struct CDTrack {
    int32_t number = 0; // as written in the cue sheet (1 for a single image)
    bool audio = false;
    uint32_t start_lba = 0;  // INDEX 01
    uint32_t pregap_lba = 0; // where the pregap begins (start_lba when none)
};

struct BinSegment {
    std::string path;
    std::ifstream stream; // open while the image is mounted
    uint32_t sector_count = 0;
    bool raw = false; // 2352-byte sectors; false: 2048-byte user data
};

struct BinSpan {
    uint32_t start_lba = 0;
    uint32_t count = 0;
    int32_t segment = -1; // -1: a gap that reads as zeros
    uint32_t file_sector = 0;
};

struct ISOFileEntry {
    std::string name; // identifier without its ";version"
    uint32_t lba = 0;
    uint32_t size = 0;
    bool is_directory = false;
};

// The CHD mount; defined with the CHD reads in disc_iso_chd.cpp.
struct CHDState;
struct CHDStateDeleter {
    void operator()(CHDState* state) const;
};

class ISOReader {
public:
    ISOReader();
    ~ISOReader();
    ISOReader(const ISOReader&) = delete;
    ISOReader& operator=(const ISOReader&) = delete;

    // Mounts the image at `path` (UTF-8); closes any earlier image first.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return opened_; }

    // 2048 user-data bytes of sector `lba`.
    bool ReadSector(uint32_t lba, uint8_t* buffer);
    // 2352 raw bytes of sector `lba` (fails on 2048-byte images). Without
    // `with_ecc` the 276 ECC bytes may read as zeros where the image left
    // them out (a compressed CHD), which spares rebuilding them.
    bool ReadRawSector(uint32_t lba, uint8_t* buffer, bool with_ecc = true);
    const BinSpan* SpanForLBA(uint32_t lba) const;

    uint32_t GetSectorCount() const;
    int TrackCount() const { return (int)tracks_.size(); }
    // Track queries take the number written in the cue sheet; unknown
    // numbers answer 0 / false.
    uint32_t TrackStartLBA(int number) const;
    uint32_t TrackPregapLBA(int number) const;
    bool TrackIsAudio(int number) const;
    const std::vector<CDTrack>& Tracks() const { return tracks_; }
    const std::vector<BinSpan>& Spans() const { return spans_; }

    // Why the last Open failed, or why the last failed CHD sector read did:
    // one sentence naming the file. Empty after a successful Open.
    const std::string& LastError() const { return error_; }
    // The sectors the ISO 9660 volume declares (0 without a volume), and
    // the sectors the image holds from LBA 0 to the end of the file that
    // holds the volume descriptor (0 when none is mapped): a dump cut short
    // holds fewer than its volume declares.
    uint32_t VolumeSectors() const { return volume_sectors_; }
    uint32_t DataFileSectors() const;
    // The file behind LBA 16 (the .chd itself for a CHD); empty when none.
    std::string DataFilePath() const;

    std::string GetVolumeID() const { return volume_id_; }
    std::string GetBinPath() const { return image_path_; }
    std::pair<uint32_t, uint32_t> GetRootDirectory() const { return root_extent_; }

    // ISO 9660 (disc_iso9660.cpp).
    bool ParseVolumeDescriptor();
    static uint32_t Read733(const uint8_t* p);
    // `record` must hold at least its own length byte's worth of bytes.
    static bool ParseDirectoryRecord(const uint8_t* record, ISOFileEntry& entry);
    std::vector<ISOFileEntry> ListFilesByLBA(uint32_t lba, uint32_t size);
    std::vector<ISOFileEntry> ListFiles(const std::string& directory);
    bool FindFile(const std::string& path, ISOFileEntry& entry);
    uint64_t ReadFile(const std::string& path, uint8_t* buffer, uint64_t capacity);
    uint64_t GetFileSize(const std::string& path);
    // Whether an image's first data file holds raw sectors, without mounting.
    static bool FirstFileIsRaw(const std::string& path, bool* raw);

    // Whether this build reads CHD images.
    static bool CHDSupported();

private:
    // CHD mount and reads (disc_iso_chd.cpp).
    bool OpenCHD(const std::string& path);
    bool ReadCHDSector(uint32_t lba, uint8_t* buffer);
    bool ReadCHDRawSector(uint32_t lba, uint8_t* buffer, bool with_ecc);
    void NoteCHDReadError(uint32_t lba, const char* why);
    uint32_t CHDSectorCount() const;
    uint32_t CHDDataFileSectors() const;
    void CloseCHD();

    // Reads the volume descriptor once sectors can be read.
    void FinishMount();
    // The data span of `lba`: false when none; a gap zero-fills `buffer` and gives null.
    bool MappedSpan(uint32_t lba, uint8_t* buffer, uint32_t sector_bytes, const BinSpan** span);
    // One whole sector of a data span's file.
    bool ReadSegment(const BinSpan& span, uint32_t lba, uint32_t sector_bytes, uint8_t* buffer);

    bool opened_ = false;
    std::string volume_id_;
    std::string image_path_;
    std::pair<uint32_t, uint32_t> root_extent_{0, 0};
    uint32_t volume_sectors_ = 0;
    std::string error_;
    std::vector<CDTrack> tracks_;
    std::vector<BinSegment> segments_;
    std::vector<BinSpan> spans_;
    uint32_t total_sectors_ = 0;
    std::unique_ptr<CHDState, CHDStateDeleter> chd_;
};

} // namespace PS1
