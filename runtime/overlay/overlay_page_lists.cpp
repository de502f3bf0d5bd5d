// Page lists over a fixed link pool; nothing here allocates.
#include "overlay/overlay_page_lists.h"

// Keeps one singly linked list per page, its links taken in sequence from a shared array and
// joined by index, where -1 ends a list. Clearing comes before the first link and leaves the pool
// pointer and its capacity to the owner.
void overlay_pages_clear(overlay_page_lists* lists)
{
    for (int32_t i = 0; i < OVERLAY_PAGES; ++i) lists->head[i] = lists->tail[i] = -1;
    lists->used = 0;
    lists->overflow = 0;
}

int overlay_pages_link(overlay_page_lists* lists, int32_t item, uint32_t start, uint32_t length)
{
    if (length == 0) return 1;
    const uint32_t first = start >> 12;
    const uint64_t last_byte = (uint64_t)start + length - 1;
    // A range running past the space is clipped: start 0x7FFF00 with length 0x200 ends in page
    // 2048, so last becomes 2047.
    const uint32_t last = last_byte >> 12 >= OVERLAY_PAGES ? OVERLAY_PAGES - 1 : (uint32_t)(last_byte >> 12);
    for (uint32_t page = first; page <= last; ++page) {
        // an item's links are the newest of every list it is in
        const int32_t tail = lists->tail[page];
        if (tail >= 0 && lists->links[tail].item == item) continue;
        if (lists->used >= lists->cap) {
            // Pages linked before the pool ran out keep their new links.
            lists->overflow = 1;
            return 0;
        }
        const int32_t link = lists->used++;
        lists->links[link] = {item, -1};
        if (tail >= 0) lists->links[tail].next = link;
        else lists->head[page] = link;
        lists->tail[page] = link;
    }
    return 1;
}

int32_t overlay_pages_list(const overlay_page_lists* lists, uint32_t page, int32_t* out, int32_t cap)
{
    if (page >= OVERLAY_PAGES) return 0;
    int32_t n = 0;
    for (int32_t l = lists->head[page]; l >= 0; l = lists->links[l].next) {
        // Counting goes on past cap, so a null out just measures the list.
        if (out && n < cap) out[n] = lists->links[l].item;
        ++n;
    }
    return n;
}
