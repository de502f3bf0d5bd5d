// Movie-skip settings and the debug key switch for the inspection server.
#include "host/probes/host_debug_queries.h"

#include <stdio.h>

#include "host/drive/load_accel_steps.h"

// Hands the movie-skip settings and the configuration path to the inspection server, and answers
// debug key requests with a fixed text.
const char* g_active_config_path;

extern "C" {

void debug_get_fmv_config(int* on, uint32_t* total_table, uint32_t* movie_byte, int* no_xa_hold,
                          const char** config_path)
{
    if (on) *on = g_auto_skip_fmv;
    if (total_table) *total_table = g_fmv_skip_total_table;
    if (movie_byte) *movie_byte = g_fmv_skip_movie_id;
    if (no_xa_hold) *no_xa_hold = g_fmv_skip_no_xa_hold;
    // A literal text stands in for a null path, so the caller can print it unchecked.
    if (config_path) *config_path = g_active_config_path ? g_active_config_path : "(null)";
}

// The key is ignored; the text is cut to fit the buffer.
int psx_debug_toggle_key(const char*, char* buffer, size_t size)
{
    if (buffer && size > 0) snprintf(buffer, size, "%s", "unavailable (debug tools not built)");
    return 0;
}

} // extern "C"
