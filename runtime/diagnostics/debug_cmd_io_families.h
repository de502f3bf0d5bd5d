// Handlers of the inspection families for scripted input and the two
// ports, the controller port and memory cards, and the sound processor,
// audio trace, motion decoder, movies and game options.
#pragma once

#include <stdint.h>

extern "C" {

#define DEBUG_HANDLER(name) void handle_##name(int id, const char *request);
// scripted input and the ports' state
DEBUG_HANDLER(press)
DEBUG_HANDLER(set_input)
DEBUG_HANDLER(clear_input)
DEBUG_HANDLER(input_route_append)
DEBUG_HANDLER(input_route_start)
DEBUG_HANDLER(input_route_stop)
DEBUG_HANDLER(input_route_clear)
DEBUG_HANDLER(input_route_status)
DEBUG_HANDLER(pad_status)
DEBUG_HANDLER(turbo)
DEBUG_HANDLER(turbo_state)
// controller port and memory cards
DEBUG_HANDLER(sio_state)
DEBUG_HANDLER(mc_status)
DEBUG_HANDLER(card_buffer_dump)
DEBUG_HANDLER(sio_arm_audit)
DEBUG_HANDLER(sio_burst_stats)
DEBUG_HANDLER(pace_state)
DEBUG_HANDLER(chain_trace)
DEBUG_HANDLER(sio_trace)
DEBUG_HANDLER(sio_trace_window)
DEBUG_HANDLER(sio_pc_trace)
DEBUG_HANDLER(sio_pc_window)
DEBUG_HANDLER(sio_ctrl_reg_trace)
DEBUG_HANDLER(sio_ctrl_reg_window)
DEBUG_HANDLER(sio_ctrl_reg_clear)
DEBUG_HANDLER(card_trace_dump)
DEBUG_HANDLER(card_txn_dump)
DEBUG_HANDLER(card_read_summary)
DEBUG_HANDLER(card_read_summary_reset)
DEBUG_HANDLER(card_data_writes)
DEBUG_HANDLER(card_data_writes_reset)
DEBUG_HANDLER(sio_irq_dump)
DEBUG_HANDLER(sio_irq_window)
DEBUG_HANDLER(card_handoff)
DEBUG_HANDLER(card_mgr_trace)
DEBUG_HANDLER(card_mgr_clear)
// sound processor, audio trace, motion decoder, movies, game options
DEBUG_HANDLER(fmv_hd)
DEBUG_HANDLER(spu_status)
DEBUG_HANDLER(spu_voices)
DEBUG_HANDLER(spu_ram)
DEBUG_HANDLER(spu_events)
DEBUG_HANDLER(spu_events_reset)
DEBUG_HANDLER(audio_wav)
DEBUG_HANDLER(audio_events)
DEBUG_HANDLER(mdec_state)
DEBUG_HANDLER(mdec_trace)
DEBUG_HANDLER(mdec_trace_clear)
DEBUG_HANDLER(game_options)
#undef DEBUG_HANDLER

struct SioCardTxn;
// One transaction object of "card_txn_dump", line by line (its byte
// arrays a byte a line).
void emit_card_txn_json(const struct SioCardTxn *txn, int live);

}  // extern "C"
