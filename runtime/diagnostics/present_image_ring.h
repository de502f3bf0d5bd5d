// Small pictures of the last 600 presented frames (120 rows, at most 720
// wide, RGB565), so that a tool can fetch what the player saw around a
// moment of interest. A presenter pushes either a ready 120-row RGBA image
// or a full ARGB frame that the ring scales down. Off with
// PSX_PRESENT_IMAGE_RING=0; the pixel store (about 104 MB) is allocated
// only at the first push. Pushes come from the presenting thread, reads from
// the emulation thread, without locks: a read may meet an entry being
// rewritten.
#pragma once

#include <cstdint>

extern "C" {

#define PRESENT_IMAGE_RING_ENTRIES 600
#define PRESENT_IMAGE_RING_HEIGHT 120
#define PRESENT_IMAGE_RING_MAX_WIDTH 720

// Width of the 120-row thumbnail of a width x height frame (1..720), or 0.
int present_image_ring_thumb_w(int width, int height);
// 1 when pushes are taken now (enabled, allocated, not frozen).
int present_image_ring_accepting(void);
// A ready thumbnail: 120 rows of 4-byte R, G, B, x pixels, stride_bytes
// apart; flip takes the rows bottom up.
void present_image_ring_push(uint32_t frame, const uint8_t *rgba, int width, int stride_bytes, int flip);
// A full frame of 0xAARRGGBB pixels, stride_pixels apart, boxed down.
void present_image_ring_push_argb(uint32_t frame, const uint32_t *argb, int width, int height, int stride_pixels);
int present_image_ring_set_frozen(int frozen);
int present_image_ring_frozen(void);
// Lowest and highest frame and the number of valid entries (min 0 when
// none); each out may be null.
void present_image_ring_span(uint32_t *min_frame, uint32_t *max_frame, uint32_t *count);
void present_image_ring_sequence_span(uint32_t *min_seq, uint32_t *max_seq);
// The first entry in slot order with that frame (or sequence) as 8-bit RGB
// in a new buffer the caller frees with free(); 1 on success.
int present_image_ring_get_rgb(uint32_t frame, uint8_t **pixels, int *width, int *height);
int present_image_ring_get_sequence_rgb(uint32_t sequence, uint8_t **pixels, int *width, int *height,
                                        uint32_t *frame);

}  // extern "C"
