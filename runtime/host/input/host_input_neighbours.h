// What host input asks of layers this build does not have yet: the rollback
// self-check's pad notes and the start diagnostics of netplay, the in-game
// menus' input capture, and the local netplay player. The neutral row
// answers as a build without them: no notes, no capture, player 0.
// Owners install their own row.
#pragma once
#include <stdint.h>

#include "psx_net_pad.h"

struct HostInputNeighbours {
    // the self-check records what each port was given
    void (*selfcheck_note_pad)(int port, uint16_t buttons, const uint8_t axes[4], uint8_t type);
    // the start-consumer diagnostic: 1 and this offline frame when it is on
    int (*start_consumer_frame)(uint32_t* frame);
    void (*start_consumer_note)(int port, uint32_t frame, uint16_t buttons);
    // one start-bisect line (port 1's pad); `label` "offline" or "cap"
    void (*start_bisect_line)(const char* label, int port, int start_held, const PsxNetPad* pad);
    // non-zero while a host UI (in-game menu, overlay) takes the input
    int (*ui_capture_active)(void);
    int (*netplay_local_player)(void);
};

const HostInputNeighbours* host_input_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_input_neighbours_set(const HostInputNeighbours* row);
const HostInputNeighbours* host_input_neighbours_neutral(void);
