// A small ISO 9660 volume made in memory as 2048-byte sectors: a primary
// volume descriptor at 16, the root directory at 18 and whatever
// directories and files the test adds, each file's bytes a pattern of its
// own. Shared by the disc-file and resident cache tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace isofix {

struct Entry {
    std::string name; // as recorded, e.g. "FILE.BIN;1"
    uint32_t lba = 0;
    uint32_t size = 0;
    bool dir = false;
    uint8_t record_length = 0; // 0: the natural length
};

inline void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(v >> (8 * i));
        p[7 - i] = uint8_t(v >> (8 * i)); // both-endian: big half after
    }
}

class Volume {
public:
    explicit Volume(uint32_t sectors) : data_(size_t(sectors) * 2048, 0)
    {
        uint8_t* pvd = sector(16);
        pvd[0] = 1;
        std::memcpy(pvd + 1, "CD001", 5);
        pvd[6] = 1;
        put32(pvd + 80, sectors);
        pvd[128] = 0x00; // block size 2048, both-endian 16-bit
        pvd[129] = 0x08;
        pvd[130] = 0x08;
        pvd[131] = 0x00;
        uint8_t* root = pvd + 156;
        root[0] = 34;
        put32(root + 2, 18);
        put32(root + 10, 2048);
        root[25] = 2;
        root[32] = 1;
        sector(17)[0] = 255;
        std::memcpy(sector(17) + 1, "CD001", 5);
    }

    uint8_t* sector(uint32_t lba) { return data_.data() + size_t(lba) * 2048; }

    // Writes the records of one directory (with "." and "..") at lba.
    void directory(uint32_t lba, const std::vector<Entry>& entries)
    {
        std::vector<Entry> all = {{std::string(1, '\0'), lba, 2048, true, 0},
                                  {std::string(1, '\1'), 18, 2048, true, 0}};
        all.insert(all.end(), entries.begin(), entries.end());
        uint32_t off = 0;
        for (const Entry& e : all) {
            const uint8_t natural = uint8_t(33 + e.name.size() + ((e.name.size() & 1) ? 0 : 1));
            const uint8_t len = e.record_length ? e.record_length : natural;
            uint8_t* r = sector(lba) + off;
            r[0] = len;
            put32(r + 2, e.lba);
            put32(r + 10, e.size);
            r[25] = e.dir ? 2 : 0;
            r[32] = uint8_t(e.name.size());
            std::memcpy(r + 33, e.name.data(), std::min<size_t>(e.name.size(), len > 33 ? len - 33 : 0));
            off += len;
        }
    }

    // Fills a file's sectors (its tail sector too) with a pattern of seed.
    void file(uint32_t lba, uint32_t size, uint8_t seed)
    {
        const size_t bytes = (size_t(size) + 2047) / 2048 * 2048;
        for (size_t i = 0; i < bytes; ++i)
            sector(lba)[i] = uint8_t(seed + i * 7 + i / 2048);
    }

    std::vector<uint8_t>& bytes() { return data_; }

    void save(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data_.data()), std::streamsize(data_.size()));
    }

private:
    std::vector<uint8_t> data_;
};

// The volume the disc-file tests read: FILE.BIN (5000 bytes at 20), a
// directory DATA (at 19) holding INNER.TXT (10 bytes at 23), SAME.BIN (5000
// bytes at 24, the same bytes as FILE.BIN).
inline Volume standard_volume()
{
    Volume v(40);
    v.directory(18, {{"DATA", 19, 2048, true}, {"FILE.BIN;1", 20, 5000}, {"SAME.BIN;1", 24, 5000}});
    v.directory(19, {{"INNER.TXT;1", 23, 10}});
    v.file(20, 5000, 0x11);
    v.file(23, 10, 0x55);
    v.file(24, 5000, 0x11);
    return v;
}

} // namespace isofix
