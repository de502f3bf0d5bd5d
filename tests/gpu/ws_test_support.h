// Test support for the widescreen engine: a GPU showing a picture of a
// chosen width, the engine cleared around every test, and guest routines
// from the assembled snippets run in the interpreter.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "gpu/ws_engine.h"
#include "interp/interp_support.h"

namespace wstest {

// GP1 writes that show a picture `width` pixels wide (256, 320, 368, 512
// or 640) at VRAM x 0, 240 lines, 15-bit colour.
void show_width(int width);
// A horizontal display range that is empty, in the resolution of `width`.
void show_empty_range(int width);

// Ordering-table nodes laid out one after another from `at` in guest RAM,
// each linked to the next, the last ending the list; their addresses.
std::vector<uint32_t> lay_list(uint32_t at, const std::vector<std::vector<uint32_t>>& nodes);

class WsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The guest routine at `label` with a0..a3, run until it returns; v0.
    uint32_t run(const Snippet& s, const char* label, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0,
                 uint32_t a3 = 0);
    CPUState cpu{};
};

}  // namespace wstest
