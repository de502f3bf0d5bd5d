// HD movie frames on the SDL software path: while the display shows 24-bit
// colour (a movie), each picture is offered to the HD movie packs; a match
// is shown in its place, fitted into the picture's area at its own aspect.
// Any other picture forgets the match.
#pragma once

#include "host/present/host_gl_present_neighbours.h"
#include "host/present/sw_present.h"

// 1 when an HD frame was presented in place of the picture.
int sw_present_fmv_hd(const SwPicture* picture, const HostPresentStamp* stamp);
// A picture that is no movie frame: the next movie is searched afresh.
void sw_present_fmv_hd_forget(void);
// Frees the texture and stops the packs' decoders.
void sw_present_fmv_hd_shutdown(void);
