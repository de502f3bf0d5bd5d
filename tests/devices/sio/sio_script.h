// Byte scripts on the controller port with the console's timing: each byte
// is written to JOY_DATA, the clock advances one shift time (1088 cycles)
// and the reply is read; the acknowledge is looked for 170 cycles later in
// JOY_STAT bit 7 and interrupt line 7, and cleared through JOY_CTRL bit 4
// and I_STAT as a guest driver does.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/interrupts.h"
#include "devices/cards/memcard_files.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"

namespace siotest {

constexpr uint32_t kData = 0x1F801040u;
constexpr uint32_t kStat = 0x1F801044u;
constexpr uint32_t kCtrl = 0x1F80104Au;
constexpr uint32_t kShift = 1088;
constexpr uint32_t kAckDelay = 170;

struct Reply {
    uint8_t byte;
    bool ack; // JOY_STAT bit 7 rose
    bool irq; // interrupt line 7 rose with it
};

inline uint16_t ctrl_for(uint32_t port) { return (uint16_t)(0x1003u | (port << 13)); }

inline void select(uint32_t port) { sio_write(kCtrl, ctrl_for(port)); }
inline void deselect() { sio_write(kCtrl, 0); }

// One byte within a selection on `port`.
inline Reply send(uint32_t port, uint8_t byte)
{
    i_stat &= ~(1u << 7);
    sio_write(kData, byte);
    sio_advance(kShift);
    Reply r{};
    r.byte = (uint8_t)sio_read(kData);
    sio_advance(kAckDelay);
    r.ack = (sio_read(kStat) & 0x80u) != 0;
    r.irq = (i_stat & (1u << 7)) != 0;
    sio_write(kCtrl, (uint16_t)(ctrl_for(port) | 0x10u));
    return r;
}

// A whole selection: select, every byte, deselect.
inline std::vector<Reply> transact(uint32_t port, const std::vector<uint8_t>& bytes)
{
    select(port);
    std::vector<Reply> out;
    for (uint8_t b : bytes) out.push_back(send(port, b));
    deselect();
    return out;
}

inline std::vector<uint8_t> bytes_of(const std::vector<Reply>& r)
{
    std::vector<uint8_t> v;
    for (const Reply& x : r) v.push_back(x.byte);
    return v;
}

inline std::vector<bool> acks_of(const std::vector<Reply>& r)
{
    std::vector<bool> v;
    for (const Reply& x : r) v.push_back(x.ack);
    return v;
}

// Every byte acknowledged (with its interrupt) but the last.
inline void expect_acked_but_last(const std::vector<Reply>& r)
{
    ASSERT_FALSE(r.empty());
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        EXPECT_TRUE(r[i].ack) << "byte " << i;
        EXPECT_TRUE(r[i].irq) << "byte " << i;
    }
    EXPECT_FALSE(r.back().ack) << "the last byte is never acknowledged";
    EXPECT_FALSE(r.back().irq);
}

// A fresh port: nothing plugged in, no cards, no legacy flag.
class PortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memcard_init_slots(nullptr, nullptr);
        sio_init();
        sio_set_legacy_cfg(0);
        i_stat = 0;
    }
};

}  // namespace siotest
