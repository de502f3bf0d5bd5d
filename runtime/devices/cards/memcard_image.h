// The bytes of a card file read as a card, without touching any file: the
// formatted image, the header test, how a file's bytes split into the image
// and the trailing extension bytes, and the directory summary.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "devices/cards/memcard_files.h"

// Bytes after the image that a card file may carry.
constexpr uint32_t kMemcardExtensionMax = kMemcardBytes;

enum class MemcardFileShape {
    card,           // the image, maybe followed by extension bytes
    short_file,     // fewer bytes than one image: no card
    extension_long, // more extension bytes than a card file may carry
};

// How `size` bytes of a card file split; *ext_len gets the extension size
// for MemcardFileShape::card.
MemcardFileShape memcard_file_shape(size_t size, uint32_t* ext_len);

// True when frame 0 holds the card header: "MC" and a matching check byte.
bool memcard_image_formatted(const uint8_t* image);

// Fills the validity and used-block fields of a summary from the first
// `size` bytes of a card file (total blocks always 15).
void memcard_summarise_bytes(const uint8_t* bytes, size_t size, MemcardSummary* out);
