// Gamepad buttons that arrive as events this program pushed (the inspection
// server's host_button) rather than from a device: SDL's button state never
// sees them, so the event drain notes them here and the pad sampling reads
// them through the port's map like a device's buttons. A press and its
// release drained in the same frame still count for that frame's sample.
// Emulation thread only.
#pragma once
#include <stdint.h>

#include "host/input/host_pad_read.h"

union PsxEvent;

// An injected button event for the gamepad instance `which`; other events
// are ignored. 1 when noted.
int injected_pad_note(const union PsxEvent* event);
// Start of the event drain: presses already sampled once stop counting.
void injected_pad_frame_begin(void);
// The port's injected buttons as an active-low console word through its
// map (0xFFFF when none).
uint16_t injected_pad_word(int port, PadStyle style);
// Forgets every injected button (tests, a new session).
void injected_pad_reset(void);
