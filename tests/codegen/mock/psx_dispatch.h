// Test stand-in for the game-table part of the runtime's dispatch header:
// the same row and range records; registration lands in the mock runtime.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

extern "C" {
typedef void (*psx_game_fn)(CPUState*);
typedef struct psx_game_dispatch_row {
    uint32_t pc, resume, first_range, range_count;
    psx_game_fn fn;
} psx_game_dispatch_row;
typedef struct psx_game_code_range {
    uint32_t start, length;
} psx_game_code_range;
typedef struct psx_game_table {
    const psx_game_dispatch_row* rows;
    uint32_t row_count;
    const uint16_t* index;
    uint32_t index_count;
    uint32_t index_base;
    const psx_game_code_range* ranges;
    uint32_t range_count;
    uint32_t text_lo, text_hi;
} psx_game_table;
extern uint32_t g_psx_cps_mode;
void psx_game_table_register(const psx_game_table* table);
}
