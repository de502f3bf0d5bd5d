// The CHD codecs where this build lacks some of their libraries (the Windows
// cross build): the reader opens CHD images, and refuses compressed ones by
// their codec before reading any hunk.
#include "devices/chd/chd_codecs.h"

#include <stdio.h>

int chd_codec_supported(uint32_t codec)
{
    return 0;
}

chd_error chd_cd_decompress(ChdCodecState* state, uint32_t codec, const uint8_t* src,
                            uint32_t src_len, uint8_t* dest, uint32_t dest_len, uint8_t* ecc_pending,
                            char* error, size_t error_len)
{
    char tag[5];
    chd_tag_text(codec, tag);
    if (error && error_len)
        snprintf(error, error_len, "this build cannot decode %s hunks", tag);
    return CHDERR_NOT_SUPPORTED;
}

void chd_codecs_release(ChdCodecState* state)
{
    state->planes.clear();
}
