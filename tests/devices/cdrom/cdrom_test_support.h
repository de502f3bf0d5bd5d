// The drive's test bench: a fresh machine on the real bus, clock and DMA
// with a disc (or none) in the drive, register access the way guest code
// does it, clock stepping, and the disc images the scenarios read.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/cdrom/cdrom_internal.h"
#include "psx_cpu_state.h"
#include "support/temp_dir.h"

namespace cdtest {

namespace cdi = cdrom_internal;

// ---- registers, through the memory bus
uint8_t reg(uint32_t r);
void set_reg(uint32_t r, uint8_t v);
uint8_t status();                  // 0x1F801800
uint8_t flag();                    // interrupt flag, bank 1 (low three bits)
void command(uint8_t cmd, std::initializer_list<uint8_t> params = {});
std::vector<uint8_t> response();   // drains the response FIFO
void ack(uint8_t bits = 0x07);     // bank 1 acknowledge
void request(uint8_t v);           // bank 0 request register
std::vector<uint8_t> read_data(size_t n); // n bytes through the data register

// ---- clock
uint64_t now();
void run(uint64_t cycles);
// Runs until the drive's flag is not 0 (at most `limit` cycles, in steps of
// `step`); returns the cycles run, or `limit` + 1 when nothing came.
uint64_t run_until_flag(uint64_t limit = 100000000, uint32_t step = 256);
bool cd_line();       // I_STAT bit 2
void clear_cd_line(); // acknowledges it at the interrupt controller

struct Answer {
    uint8_t irq = 0;
    std::vector<uint8_t> bytes;
};
// Waits for the next response, reads it and acknowledges it.
Answer next_answer(uint64_t limit = 100000000);
// Command, then its first response acknowledged.
Answer exchange(uint8_t cmd, std::initializer_list<uint8_t> params = {});
uint8_t bcd(uint32_t v);
// Setloc to `lba` (the BCD time of lba + 150), acknowledged.
void setloc(uint32_t lba);

// The drive's save-state record as it stands.
std::vector<uint8_t> drive_record();

// ---- the sound processor's CD input
// Takes every frame waiting in the CD-audio input ring (interleaved L, R).
std::vector<int16_t> cd_input();
// Runs `cycles` in steps of `step`, collecting what reaches the CD input:
// one entry per step that brought frames.
std::vector<std::vector<int16_t>> collect_cd_input(uint64_t cycles, uint32_t step = 4096);

// ---- discs
std::string fixture_iso_path(); // 2048-byte sectors, ISO 9660
const std::vector<uint8_t>& fixture_iso();
std::vector<uint8_t> iso_sector(uint32_t lba); // 2048 user bytes of the fixture
// A raw (2352-byte sector, Mode 2 Form 1) copy of the fixture in dir; the
// edit may change sectors before the file is written.
std::string write_raw_fixture(const psxtest::TempDir& dir, void (*edit)(std::vector<uint8_t>&) = nullptr);
// A cue sheet with one Mode 2 track of the given raw sectors, in dir.
std::string write_mode2_cue(const psxtest::TempDir& dir, const std::vector<uint8_t>& raw);
// A data track of `data_sectors` raw sectors and two audio tracks in their
// own files: track 2 pregap at data_sectors, start data_sectors + 150,
// track 3 at data_sectors + 400 (pregap = start), lead-out data_sectors + 700.
std::string write_audio_cue(const psxtest::TempDir& dir, uint32_t data_sectors);

// A fresh machine with `disc` in the drive (empty: no disc).
struct DriveTest : ::testing::Test {
    CPUState ctx;
    void boot(const std::string& disc);
    void SetUp() override;
    void TearDown() override;
};

} // namespace cdtest
