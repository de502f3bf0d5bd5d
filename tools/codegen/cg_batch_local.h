// The cycle batch in a local of each translated body (bt), synced with the
// global g_psx_cyc_batch around every call that may read or write it.
#pragma once

#include <string>

// body: a translated function's whole text. The lines up to its start
// call (psx_body_start or psx_body_enter) are left as they are. After it,
// every use of the batch is on bt, declared right after the start call;
// every call the batch may move through stores bt before it and loads it
// after (the fetch points' calls take it in a register: psx_body_pt_...),
// and the body's last exit (body_done) stores it back.
std::string cg_batch_local(const std::string& body);
