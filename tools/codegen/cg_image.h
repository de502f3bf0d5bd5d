// The guest executable as the generator sees it: the text image loaded at
// its KUSEG address, the entry point and word access by guest address.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CgImage {
    uint32_t base = 0;   // KUSEG address of the first image byte
    uint32_t entry = 0;  // KUSEG entry point
    std::vector<uint8_t> bytes;

    uint32_t end() const { return base + uint32_t(bytes.size()); }
    bool contains(uint32_t a) const { return a >= base && a + 4 <= end(); }
    uint32_t word(uint32_t a) const; // 0 outside the image
};

inline uint32_t cg_kuseg(uint32_t a) { return a & 0x1FFFFFFFu; }

// Reads a PS-X EXE; on failure returns false with one sentence in `error`.
bool cg_image_load_exe(const std::string& path, CgImage& out, std::string& error);
// The same from bytes already in memory (tests).
bool cg_image_from_exe_bytes(const std::vector<uint8_t>& file, CgImage& out, std::string& error);
