// Fixture of the software back-end tests: a fresh VRAM and back-end state
// per test, an expected VRAM built by hand beside it, and a comparison by
// hash that dumps both pictures as PNG files when they differ.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace swtest {

uint64_t fnv1a64(const uint16_t* pixels, size_t count);
// 15-bit pixels as an RGB PNG in gpu_failures/<name>.png; returns the path.
std::string dump_png(const std::string& name, const uint16_t* pixels, int w, int h, int stride);

inline uint16_t rgb(int r, int g, int b) { return (uint16_t)(r | (g << 5) | (b << 10)); }

class SwTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Expected VRAM: starts as the background, then marked by hand.
    void expect(int x, int y, uint16_t value);
    // A picture at (x, y): each character is looked up in the legend; '.'
    // leaves the expected pixel as it is.
    void expect_picture(int x, int y, std::initializer_list<const char*> rows,
                        const std::map<char, uint16_t>& legend);
    void expect_box(int x, int y, int w, int h, uint16_t value);
    // VRAM against the expectation, by hash; PNG dumps on a mismatch.
    void check_vram(const std::string& name);

    void fill_vram(uint16_t value);

    std::vector<uint16_t> expected_;
};

}  // namespace swtest
