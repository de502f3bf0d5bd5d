// The drive's test bench (see cdrom_test_support.h).
#include "cdrom_test_support.h"

#include <cstring>

#include "cg_harness.h"
#include "core/interrupts.h"
#include "devices/disc/disc_test_images.h"
#include "devices/spu/spu_internal.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace cdtest {

// Goes through the guest's bus, so a read has its hardware side effects: reg(1) and reg(2) each
// take a byte from a FIFO. What r selects depends on the bank last written to register 0.
uint8_t reg(uint32_t r) { return psx_read_byte(0x1F801800u + r); }
void set_reg(uint32_t r, uint8_t v) { psx_write_byte(0x1F801800u + r, v); }
uint8_t status() { return reg(0); }

// Leaves bank 1 selected. The upper bits of register 3 read as ones, so 0xE3 has to be masked to
// give flag 3.
uint8_t flag()
{
    set_reg(0, 1);
    return reg(3) & 7u;
}

// The parameters go in before the command byte, because that write runs or queues the command with
// what the FIFO holds at that moment. Bank 0 stays selected.
void command(uint8_t cmd, std::initializer_list<uint8_t> params)
{
    set_reg(0, 0);
    for (uint8_t p : params) set_reg(2, p);
    set_reg(1, cmd);
}

// Empties the response FIFO without acknowledging the interrupt. The limit of 16 bytes ends the
// loop even if the status bit never clears.
std::vector<uint8_t> response()
{
    std::vector<uint8_t> out;
    while ((status() & 0x20) && out.size() < 16) out.push_back(reg(1));
    return out;
}

// Bits written as one clear the matching flag bits, so writing 1 turns flag 3 into 2, which still
// counts as pending. Bit 6 empties the parameter FIFO. Clearing the last flag bit also lets a
// queued command run.
void ack(uint8_t bits)
{
    set_reg(0, 1);
    set_reg(3, bits);
}

void request(uint8_t v)
{
    set_reg(0, 0);
    set_reg(3, v);
}

// Takes exactly n bytes without looking at the status, so request(0x80) has to come first.
std::vector<uint8_t> read_data(size_t n)
{
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) b = reg(2);
    return out;
}

uint64_t now() { return psx_get_cycle_count(); }

void run(uint64_t cycles)
{
    // charged in steps no longer than the clock plans ahead, as guest code is
    while (cycles) {
        const uint32_t n = cycles > PSX_MAX_SERVICE_DISTANCE ? PSX_MAX_SERVICE_DISTANCE : (uint32_t)cycles;
        psx_advance_cycles(n);
        cycles -= n;
    }
}

// Returns the cycles run, in multiples of step, or limit + 1 when no flag came. It looks at the
// drive's field directly, so the selected bank is left alone. step must be above zero or the loop
// cannot advance.
uint64_t run_until_flag(uint64_t limit, uint32_t step)
{
    uint64_t ran = 0;
    while (cdi::cd.irq_flag == 0) {
        if (ran >= limit) return limit + 1;
        run(step);
        ran += step;
    }
    return ran;
}

bool cd_line() { return (i_stat & 4u) != 0; }
// Writing a zero acknowledges a bit of the interrupt status and a one leaves it, so ~4 clears the
// CD line alone.
void clear_cd_line() { psx_write_word(0x1F801070u, ~4u); }

// Flag and bytes are read before the acknowledge, since that can start a queued command, which
// brings its own response. On a timeout the answer comes back as constructed and nothing is
// acknowledged.
Answer next_answer(uint64_t limit)
{
    Answer a;
    if (run_until_flag(limit) > limit) return a;
    a.irq = flag();
    a.bytes = response();
    ack();
    return a;
}

Answer exchange(uint8_t cmd, std::initializer_list<uint8_t> params)
{
    command(cmd, params);
    return next_answer();
}

// Holds for 0 to 99: 28 gives 2 << 4 | 8 = 0x28.
uint8_t bcd(uint32_t v) { return (uint8_t)((v / 10) << 4 | v % 10); }

void setloc(uint32_t lba)
{
    // Disc times count from 150 sectors before LBA 0, at 75 sectors a second and 4500 a minute.
    // LBA 20 becomes 170 and is sent as 00:02:20.
    const uint32_t a = lba + 150;
    exchange(0x02, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)});
}

std::vector<uint8_t> drive_record()
{
    std::vector<uint8_t> b(cdrom_snapshot_bytes());
    cdrom_snapshot_write(b.data());
    return b;
}

std::vector<int16_t> cd_input()
{
    std::vector<int16_t> out;
    int16_t l, r;
    while (spu::cd_ring_pop(l, r)) {
        out.push_back(l);
        out.push_back(r);
    }
    return out;
}

// Gathers the samples of each step into one entry, left and right interleaved, and drops steps
// without any. The step sets the resolution: output from two sectors within one step ends up in a
// single entry.
std::vector<std::vector<int16_t>> collect_cd_input(uint64_t cycles, uint32_t step)
{
    std::vector<std::vector<int16_t>> got;
    cd_input(); // what came before
    for (uint64_t ran = 0; ran < cycles; ran += step) {
        run(step);
        std::vector<int16_t> f = cd_input();
        if (!f.empty()) got.push_back(std::move(f));
    }
    return got;
}

std::string fixture_iso_path() { return PSX_DISC_FIXTURE_ISO; }
const std::vector<uint8_t>& fixture_iso() { return disctest::fixture_iso(); }

// The LBA is not checked against the image, so it must name a whole sector inside it. The cast
// comes before the multiplication to keep the offset in the wider type.
std::vector<uint8_t> iso_sector(uint32_t lba)
{
    const std::vector<uint8_t>& iso = fixture_iso();
    return std::vector<uint8_t>(iso.begin() + (ptrdiff_t)lba * 2048, iso.begin() + (ptrdiff_t)(lba + 1) * 2048);
}

std::string write_raw_fixture(const psxtest::TempDir& dir, void (*edit)(std::vector<uint8_t>&))
{
    std::vector<uint8_t> raw = disctest::to_raw(fixture_iso(), 2);
    // The optional hook changes the raw bytes before they are written, so a test can alter headers
    // as well as data.
    if (edit) edit(raw);
    disctest::write_file(dir / "disc.bin", raw);
    return dir.str("disc.bin");
}

std::string write_mode2_cue(const psxtest::TempDir& dir, const std::vector<uint8_t>& raw)
{
    disctest::write_file(dir / "disc.bin", raw);
    disctest::write_text(dir / "disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    return dir.str("disc.cue");
}

std::string write_audio_cue(const psxtest::TempDir& dir, uint32_t data_sectors)
{
    std::vector<uint8_t> cooked(fixture_iso());
    cooked.resize((size_t)data_sectors * 2048, 0);
    disctest::write_file(dir / "data.bin", disctest::to_raw(cooked, 2));
    disctest::write_file(dir / "audio.bin", disctest::audio_sectors(700, 3));
    // Track 2 has a pregap of 150 sectors (00:02:00) and track 3 starts at 5 x 75 + 25 = 400,
    // which leaves 250 sectors of audio for track 2 and 300 of the 700 for track 3.
    disctest::write_text(dir / "disc.cue",
                         "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                         "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
                         "    INDEX 01 00:02:00\n  TRACK 03 AUDIO\n    INDEX 01 00:05:25\n");
    return dir.str("disc.cue");
}

void DriveTest::boot(const std::string& disc)
{
    cg_harness_reset_machine(ctx);
    // the volume matrices as the program starts with them (a drive reset keeps them)
    const uint8_t identity[4] = {0x80, 0x00, 0x00, 0x80};
    // Tests write to these matrices directly, and without this a changed value would carry over
    // into the next boot.
    memcpy(cdi::cd_pending_vol, identity, 4);
    memcpy(cdi::cd_decode_vol, identity, 4);
    // a path that cannot be opened leaves the drive empty
    cdrom_init(disc.empty() ? "" : disc.c_str());
    // Fixed speed settings keep the cycle counts in the tests exact; the rate of 32 is also what
    // the record layout test expects to find.
    cdrom_set_speed(1);
    cdrom_set_game_speed(1);
    cdrom_set_instant_rate(32);
}

void DriveTest::SetUp() { boot(fixture_iso_path()); }
void DriveTest::TearDown() { cdrom_reset_host_row(); }

} // namespace cdtest
