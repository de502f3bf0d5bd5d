// Lists of items (lazy rows, candidates) per 4 KiB page of the 8 MiB guest
// physical space, in the order they were linked, made of links from a fixed
// pool: an item is linked once per page its range touches. Used by the lazy
// manifest index and the candidates' range page index.
#pragma once
#include <stdint.h>

#define OVERLAY_PAGES 2048

struct overlay_page_link {
    int32_t item;
    int32_t next;
};

struct overlay_page_lists {
    int32_t head[OVERLAY_PAGES];
    int32_t tail[OVERLAY_PAGES];
    overlay_page_link* links; // pool of cap links
    int32_t cap;
    int32_t used;
    int32_t overflow; // the pool ran out once
};

// Every list empty, the pool unused, the overflow flag clear.
void overlay_pages_clear(overlay_page_lists* lists);
// Links item into every page from physical start >> 12 up to the page of
// the range's last byte (at most the last page). 0 when the pool ran out
// (the overflow flag is then set), 1 otherwise.
int overlay_pages_link(overlay_page_lists* lists, int32_t item, uint32_t start, uint32_t length);
// Copies the page's items in link order into out (at most cap); the number
// in the list.
int32_t overlay_pages_list(const overlay_page_lists* lists, uint32_t page, int32_t* out, int32_t cap);
