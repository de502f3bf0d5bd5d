// Injected gamepad buttons: only marked events of a port's gamepad count,
// a press released within one drain still counts for that frame, and the
// buttons reach the console word through the port's map.
#include <gtest/gtest.h>

#include "host/input/host_players.h"
#include "host/input/injected_pad.h"
#include "platform/psx_sdl_events.h"

namespace {

// Feeds hand-made button events to the injected pad and reads the active-low console word, where a
// pressed button is a 0 bit. injected_pad_note takes an event and answers 1 if it was used,
// injected_pad_frame_begin starts a new frame, and injected_pad_word gives a port's buttons.
// Events find their port by comparing their gamepad id with the instance ids in g_players.
constexpr uint8_t kDpadUp = 11, kSouth = 0; // SDL's gamepad button numbers

// Injected is on by default; one test turns it off to play a real device's event.
PsxEvent button(uint8_t b, bool down, int32_t which, bool injected = true)
{
    PsxEvent e{};
    e.gbutton.type = down ? PSX_EVENT_GAMEPAD_BUTTON_DOWN : PSX_EVENT_GAMEPAD_BUTTON_UP;
    e.gbutton.which = which;
    e.gbutton.button = b;
    e.gbutton.down = down;
    e.gbutton.injected = injected;
    return e;
}

class InjectedPad : public ::testing::Test {
protected:
    void SetUp() override
    {
        injected_pad_reset();
        // No gamepad is opened: two distinct ids are enough to route events to ports.
        g_players[0].instance_id = 5;
        g_players[1].instance_id = 6;
    }
    void TearDown() override
    {
        injected_pad_reset();
        // -1 is the id of a port without a gamepad; leaving 5 or 6 would make later tests see pads
        // that do not exist.
        g_players[0].instance_id = g_players[1].instance_id = -1;
    }
};

TEST_F(InjectedPad, HeldButtonsMapToTheConsoleWordOfTheirPort)
{
    PsxEvent up = button(kDpadUp, true, 5), cross = button(kSouth, true, 6);
    ASSERT_EQ(injected_pad_note(&up), 1);
    ASSERT_EQ(injected_pad_note(&cross), 1);
    // The presses came before this frame began, so the words below show that held buttons carry
    // over.
    injected_pad_frame_begin();
    // 0xFFEF is 0xFFFF with 0x0010 cleared, and 0xBFFF has 0x4000 cleared.
    EXPECT_EQ(injected_pad_word(0, PadStyle::digital), 0xFFEF) << "Up on port 1";
    EXPECT_EQ(injected_pad_word(1, PadStyle::digital), 0xBFFF) << "Cross on port 2";
    PsxEvent release = button(kDpadUp, false, 5);
    injected_pad_note(&release);
    // The press belongs to an earlier drain, so its release shows at once, unlike the tap in the
    // next test.
    EXPECT_EQ(injected_pad_word(0, PadStyle::digital), 0xFFFF);
    // An index past the two ports reads as nothing pressed.
    EXPECT_EQ(injected_pad_word(2, PadStyle::digital), 0xFFFF);
}

TEST_F(InjectedPad, ATapCountsForTheFrameItWasDrainedIn)
{
    PsxEvent down = button(kDpadUp, true, 5), up = button(kDpadUp, false, 5);
    injected_pad_frame_begin();
    injected_pad_note(&down);
    injected_pad_note(&up);
    EXPECT_EQ(injected_pad_word(0, PadStyle::analog), 0xFFEF);
    // The new frame forgets the tap, since the button is no longer held.
    injected_pad_frame_begin();
    EXPECT_EQ(injected_pad_word(0, PadStyle::analog), 0xFFFF);
}

TEST_F(InjectedPad, DeviceEventsAndOtherGamepadsAreNotTaken)
{
    PsxEvent device = button(kDpadUp, true, 5, false), other = button(kDpadUp, true, 9);
    PsxEvent key{};
    key.key.type = PSX_EVENT_KEY_DOWN;
    EXPECT_EQ(injected_pad_note(&device), 0) << "SDL's own state has a device's buttons";
    EXPECT_EQ(injected_pad_note(&other), 0);
    EXPECT_EQ(injected_pad_note(&key), 0);
    // A refused event must also leave no trace in the word.
    EXPECT_EQ(injected_pad_word(0, PadStyle::digital), 0xFFFF);
}

}  // namespace
