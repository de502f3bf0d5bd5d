// The cycle batch in a local of each translated body (bt), synced with the
// global g_psx_cyc_batch around every call that may read or write it.
#pragma once

#include <string>

// body: a function's text from its start call (psx_body_start or
// psx_body_enter) to its end. The text with every use of the batch on bt:
// bt is declared after the start call, every call the batch may move
// through stores bt before it and loads it after (the fetch points' calls
// take it in a register: psx_body_pt_...), and the body's last exit
// (body_done) stores it back.
std::string cg_batch_local(const std::string& body);
