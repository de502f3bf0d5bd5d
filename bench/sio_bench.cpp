// The controller port's costs: an idle service (the clock's advance with
// nothing shifting), one routed pad byte (write, shift, acknowledge), a
// whole analog pad poll, and a memory-card sector read out of memory.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "bench_scratch.h"
#include "devices/cards/memcard_files.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"

namespace {

constexpr uint32_t kData = 0x1F801040u;
constexpr uint32_t kCtrl = 0x1F80104Au;
// Volatile, so the accumulated replies count as used and the reads cannot be optimised away.
volatile uint32_t g_sink;

// Runs fn five times and keeps the highest rate, which drops rounds slowed by other load. ops must
// equal the number of operations one call of fn performs.
template <typename Fn>
double best_rate(uint32_t ops, Fn fn)
{
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const auto t1 = std::chrono::steady_clock::now();
        const double rate = ops / std::chrono::duration<double>(t1 - t0).count();
        if (rate > best) best = rate;
    }
    return best;
}

// Exchanges one byte and returns the reply. The clock has to advance between the write and the
// read so that the byte can shift; 0x1013 is the select value 0x1003 with the acknowledge bit,
// 0x10, added.
uint32_t send(uint8_t b)
{
    sio_write(kData, b);
    sio_advance(1088 + 170);
    sio_write(kCtrl, 0x1013);
    return sio_read(kData);
}

}  // namespace

int main()
{
    const BenchScratch scratch("psx_bench_sio");
    memcard_init(scratch.dir.c_str());
    sio_init();
    sio_set_pad_connected(0, 1);
    // Button bits are active low, so 0xFFFF means nothing pressed; 0x80 centres each stick axis.
    const PsxNetPad analog = {0xFFFF, {0x80, 0x80, 0x80, 0x80}, 1, 1};
    psx_pad_apply_to_sio(0, &analog);

    constexpr uint32_t kIdle = 1u << 26;
    const double idle = best_rate(kIdle, [] {
        for (uint32_t i = 0; i < kIdle; ++i) sio_advance(64);
    });

    constexpr uint32_t kPolls = 1u << 16;
    const double polls = best_rate(kPolls, [] {
        uint32_t acc = 0;
        for (uint32_t i = 0; i < kPolls; ++i) {
            sio_write(kCtrl, 0x1003);
            for (uint8_t b : {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}) acc += send(b);
            // Clearing the control register deselects the pad, so the next poll starts a new
            // transfer.
            sio_write(kCtrl, 0);
        }
        g_sink = acc;
    });

    constexpr uint32_t kReads = 1u << 12;
    const double reads = best_rate(kReads, [] {
        uint32_t acc = 0;
        for (uint32_t i = 0; i < kReads; ++i) {
            sio_write(kCtrl, 0x1003);
            // Wraps at the card's 1024 sectors, so a round of 4096 reads covers the card four
            // times.
            const uint16_t sector = (uint16_t)(i & 1023u);
            // The sector number goes high byte first: sector 291 is sent as 0x01, 0x23.
            const uint8_t head[] = {0x81, 0x52, 0, 0, (uint8_t)(sector >> 8), (uint8_t)sector, 0, 0, 0, 0};
            for (uint8_t b : head) acc += send(b);
            // The 128 data bytes, then the checksum and the end byte.
            for (int k = 0; k < 130; ++k) acc += send(0);
            sio_write(kCtrl, 0);
        }
        g_sink = acc;
    });

    memcard_init_slots(nullptr, nullptr);
    std::printf("sio_idle_advance %.0f calls/s\n", idle);
    std::printf("sio_pad_poll_analog %.0f polls/s\n", polls);
    // Derived from the nine-byte poll, so it includes a share of the select and deselect writes.
    std::printf("sio_pad_byte %.0f bytes/s\n", polls * 9);
    std::printf("sio_card_sector_read %.0f sectors/s\n", reads);
    return 0;
}
