/* The "bu" device: files of a memory card ("bu00:" the card in port 1,
   "bu10:" port 2) over the card's directory, on the kernel's sector calls.
   The card is 16 blocks of 64 sectors of 128 bytes; block 0 holds the
   header sector ("MC"), one directory frame per data block (sectors 1-15:
   the block's state, the file size, the next block of the file and the
   file name, with an XOR check byte), the broken-sector list and a copy of
   the header in its last sector. A file is a chain of blocks, named in its
   first block's frame. Reads and writes are whole sectors: the position
   and the length must be multiples of 128. Each card's directory is kept
   in the library's data; every call by name first reads the card's header
   without taking a card that came in new, and a card that answers "new"
   (it was changed), or any failure, has its directory read again. The
   asynchronous mode is served as the blocking one (done when the call
   returns; its end event follows). */
#include "lib.h"

#define BLOCK_BYTES 8192u
#define SECTOR 128u
#define ST_FIRST 0x51
#define ST_MIDDLE 0x52
#define ST_LAST 0x53
#define ST_FREE 0xA0
#define ST_DELETED 0x50 /* added to an in-use state by erase */
#define NO_NEXT 0xFFFFu
#define NAME_MAX 20
#define EVC_SWCARD 0xF4000001u
#define EVS_IOE 0x0004u
#define EVS_ERROR 0x8000u
#define CARD_SPIN 0x100000u
#define CARD_READY 0x01u
#define CARD_BUSY 0x0Eu /* reading, writing, asking */

/* ---- sectors through the kernel: started, then waited for */

/* 0 when the slot's last operation ended well, -1 when it failed or never
   ended (the kernel times an exchange out on VBlank; this bound holds when
   no VBlank comes) */
static int card_idle(u32 slot)
{
    for (u32 spin = CARD_SPIN; spin; spin--) {
        const u32 s = kcall_card_status(slot);
        if (s == CARD_READY)
            return 0;
        if (!(s & CARD_BUSY))
            return -1;
    }
    return -1;
}

/* One sector, tried three times; new: whether a card that came in new is
   taken (else its answer fails the call, as it does any other fault). */
static int sector_io(u32 unit, u32 sector, void* buf, int write, int new)
{
    const u32 slot = (unit >> 4) & 1;
    for (int tries = 0; tries < 3; tries++) {
        (void)card_idle(slot);
        if (new)
            kcall_card_allow_new();
        const int started = write ? kcall_card_write(unit, sector, buf) : kcall_card_read(unit, sector, buf);
        if (started == 1 && card_idle(slot) == 0)
            return 0;
        if (!new)
            return -1;
    }
    return -1;
}

static u8 check_byte(const u8* s)
{
    u8 x = 0;
    for (u32 i = 0; i < SECTOR - 1; i++)
        x ^= s[i];
    return x;
}

/* ---- the directory */

static CardFrame* dir_of(u32 unit) { return LIB->card_dir[(unit >> 4) & 1]; }

static int load_dir(u32 unit)
{
    u8* s = LIB->card_sector;
    u32* valid = &LIB->card_valid[(unit >> 4) & 1];
    *valid = 0;
    if (sector_io(unit, 0, s, 0, 1) < 0)
        return E_IO;
    if (s[0] != 'M' || s[1] != 'C')
        return E_FORMAT;
    CardFrame* dir = dir_of(unit);
    for (u32 i = 0; i < CARD_FRAMES; i++) {
        if (sector_io(unit, 1 + i, s, 0, 1) < 0)
            return E_IO;
        CardFrame* d = &dir[i];
        lib_memset(d, 0, sizeof *d);
        d->state = s[0];
        d->size = le32(s + 4);
        d->next = (u16)(s[8] | s[9] << 8);
        for (u32 k = 0; k < NAME_MAX && s[10 + k]; k++)
            d->name[k] = (char)s[10 + k];
    }
    *valid = 1;
    return 0;
}

/* The directory a call by name works on: the one kept while the card's
   header answers as before. */
static int use_dir(u32 unit)
{
    const u8* s = LIB->card_sector;
    if (LIB->card_valid[(unit >> 4) & 1] && sector_io(unit, 0, LIB->card_sector, 0, 0) == 0 && s[0] == 'M' &&
        s[1] == 'C')
        return 0;
    return load_dir(unit);
}

/* Writes frame i of the kept directory; a failed write leaves the kept
   directory to be read again. */
static int write_frame(u32 unit, u32 i)
{
    const CardFrame* d = &dir_of(unit)[i];
    u8* s = LIB->card_sector;
    lib_memset(s, 0, SECTOR);
    s[0] = d->state;
    for (u32 k = 0; k < 4; k++)
        s[4 + k] = (u8)(d->size >> (8 * k));
    s[8] = (u8)d->next;
    s[9] = (u8)(d->next >> 8);
    for (u32 k = 0; k < NAME_MAX && d->name[k]; k++)
        s[10 + k] = (u8)d->name[k];
    s[SECTOR - 1] = check_byte(s);
    if (sector_io(unit, 1 + i, s, 1, 1) == 0)
        return 0;
    LIB->card_valid[(unit >> 4) & 1] = 0;
    return E_IO;
}

/* the file name after the device, without a leading separator; null when
   it is empty or too long */
static const char* file_name(const char* path)
{
    while (*path == '\\' || *path == '/')
        path++;
    const size_t n = lib_strlen(path);
    return n && n <= NAME_MAX ? path : 0;
}

/* A call by name: its file name, and the card's directory to find it in;
   0, or the error. */
static int named(const Fcb* f, const char* path, const char** name)
{
    *name = file_name(path);
    return *name ? use_dir(f->unit) : E_INVAL;
}

/* the frame that starts the file of this name in the given state, or -1 */
static int find(const CardFrame* dir, const char* name, u8 state)
{
    for (int i = 0; i < CARD_FRAMES; i++) {
        const CardFrame* d = &dir[i];
        if (d->state == state && lib_strncmp(d->name, name, NAME_MAX) == 0)
            return i;
    }
    return -1;
}

static int is_free(u8 state) { return state == ST_FREE || (state >= 0xA1 && state <= 0xA3); }

/* New file of `blocks` blocks in the first free frames; its first frame. */
static int create(u32 unit, const char* name, u32 blocks, int* first)
{
    CardFrame* dir = dir_of(unit);
    int chain[CARD_FRAMES];
    u32 n = 0;
    for (int i = 0; i < CARD_FRAMES && n < blocks; i++)
        if (is_free(dir[i].state))
            chain[n++] = i;
    if (n < blocks)
        return E_NOSPC;
    for (u32 k = 0; k < n; k++) {
        CardFrame* d = &dir[chain[k]];
        lib_memset(d, 0, sizeof *d);
        d->state = k == 0 ? ST_FIRST : k == n - 1 ? ST_LAST : ST_MIDDLE;
        d->next = k + 1 < n ? (u16)chain[k + 1] : NO_NEXT;
        if (k == 0) {
            d->size = blocks * BLOCK_BYTES;
            lib_strncpy(d->name, name, NAME_MAX);
        }
    }
    /* the first frame last: until it is written the file does not exist */
    for (u32 k = n; k-- > 0;)
        if (write_frame(unit, (u32)chain[k]))
            return E_IO;
    *first = chain[0];
    return 0;
}

/* ---- the device */

static int bu_open(Fcb* f, const char* path, u32 mode)
{
    if (f->unit & ~0x10u)
        return E_NODEV; /* a port's first card only: there is no multitap */
    const char* name;
    int e = named(f, path, &name);
    if (e)
        return e;
    int i = find(dir_of(f->unit), name, ST_FIRST);
    if (mode & O_CREAT) {
        if (i >= 0)
            return E_EXIST;
        const u32 blocks = mode >> 16 ? mode >> 16 : 1;
        if (blocks > CARD_FRAMES)
            return E_NOSPC;
        if ((e = create(f->unit, name, blocks, &i)))
            return e;
    } else if (i < 0) {
        return E_NOENT;
    }
    f->first = (u32)i;
    f->size = dir_of(f->unit)[i].size;
    f->pos = 0;
    return 0;
}

static int bu_close(Fcb* f) { return 0; }

/* The card sector holding byte `pos` of the file that starts at block
   `first`; -1 when the chain ends before it. */
static int sector_of(const CardFrame* dir, u32 first, u32 pos)
{
    u32 b = first;
    for (u32 k = pos / BLOCK_BYTES; k; k--) {
        b = dir[b].next;
        if (b >= CARD_FRAMES)
            return -1;
    }
    return (int)((b + 1) * 64 + (pos % BLOCK_BYTES) / SECTOR);
}

static int transfer(Fcb* f, u8* buf, u32 len, int write)
{
    if ((f->pos | len) % SECTOR) {
        f->error = E_INVAL;
        return -1;
    }
    if (f->pos >= f->size)
        return 0;
    if (len > f->size - f->pos)
        len = f->size - f->pos;
    if (!LIB->card_valid[(f->unit >> 4) & 1] && load_dir(f->unit)) {
        f->error = E_IO;
        return -1;
    }
    for (u32 done = 0; done < len; done += SECTOR) {
        const int s = sector_of(dir_of(f->unit), f->first, f->pos);
        if (s < 0 || sector_io(f->unit, (u32)s, buf + done, write, 1) < 0) {
            f->error = E_IO;
            return done ? (int)done : -1;
        }
        f->pos += SECTOR;
    }
    return (int)len;
}

/* A file opened asynchronously is told its transfer's end by the card
   file event, as the console tells it (here the transfer is over already). */
static int told(Fcb* f, int n)
{
    if (f->mode & O_ASYNC)
        kcall_deliver_event(EVC_SWCARD, n < 0 ? EVS_ERROR : EVS_IOE);
    return n;
}

static int bu_read(Fcb* f, void* dst, u32 len) { return told(f, transfer(f, dst, len, 0)); }
static int bu_write(Fcb* f, const void* src, u32 len) { return told(f, transfer(f, (u8*)src, len, 1)); }

/* Gives every block of the file that starts at frame i the state `to`
   plus its place (first, middle, last), first frame last. */
static int restate(u32 unit, int i, u8 base)
{
    CardFrame* dir = dir_of(unit);
    int chain[CARD_FRAMES];
    int n = 0;
    for (int b = i; b >= 0 && b < CARD_FRAMES && n < CARD_FRAMES; b = dir[b].next == NO_NEXT ? -1 : dir[b].next)
        chain[n++] = b;
    for (int k = n; k-- > 0;) {
        CardFrame* d = &dir[chain[k]];
        d->state = (u8)(base + (k == 0 ? 1 : k == n - 1 ? 3 : 2));
        if (write_frame(unit, (u32)chain[k]))
            return E_IO;
    }
    return 0;
}

static int bu_erase(Fcb* f, const char* path)
{
    const char* name;
    const int e = named(f, path, &name);
    if (e)
        return e;
    const int i = find(dir_of(f->unit), name, ST_FIRST);
    return i < 0 ? E_NOENT : restate(f->unit, i, ST_FIRST - 1 + ST_DELETED);
}

/* Brings back an erased file whose blocks no new file took since. */
static int bu_undelete(Fcb* f, const char* path)
{
    const char* name;
    const int e = named(f, path, &name);
    if (e)
        return e;
    const CardFrame* dir = dir_of(f->unit);
    const int i = find(dir, name, ST_FIRST + ST_DELETED);
    if (i < 0 || find(dir, name, ST_FIRST) >= 0)
        return E_NOENT;
    for (u32 b = dir[i].next, n = 0; b != NO_NEXT; b = dir[b].next, n++)
        if (b >= CARD_FRAMES || n >= CARD_FRAMES || dir[b].state < 0xA2 || dir[b].state > 0xA3)
            return E_NOENT;
    return restate(f->unit, i, ST_FIRST - 1);
}

static int bu_rename(Fcb* f1, const char* old_path, Fcb* f2, const char* new_path)
{
    const char* from = file_name(old_path);
    const char* to = file_name(new_path);
    if (!from || !to)
        return E_INVAL;
    const int e = use_dir(f1->unit);
    if (e)
        return e;
    CardFrame* dir = dir_of(f1->unit);
    const int i = find(dir, from, ST_FIRST);
    if (i < 0)
        return E_NOENT;
    if (find(dir, to, ST_FIRST) >= 0)
        return E_EXIST;
    CardFrame* d = &dir[i];
    lib_memset(d->name, 0, sizeof d->name);
    lib_strncpy(d->name, to, NAME_MAX);
    return write_frame(f1->unit, (u32)i);
}

/* A formatted card: the header, every data block free, no broken sector,
   the spare sectors erased, the header's copy at the end of block 0. */
static int bu_format(Fcb* f)
{
    u8* s = LIB->card_sector;
    u32 sec = 0;
    for (; sec < 64; sec++) {
        lib_memset(s, 0, SECTOR);
        if (sec == 0 || sec == 63) {
            s[0] = 'M';
            s[1] = 'C';
        } else if (sec <= CARD_FRAMES) {
            s[0] = ST_FREE;
            s[8] = s[9] = 0xFF;
        } else if (sec < 36) {
            s[0] = s[1] = s[2] = s[3] = 0xFF;
            s[8] = s[9] = 0xFF;
        } else {
            lib_memset(s, 0xFF, SECTOR);
        }
        if (sec < 36 || sec == 63)
            s[SECTOR - 1] = check_byte(s);
        if (sector_io(f->unit, sec, s, 1, 1) < 0)
            break;
    }
    LIB->card_valid[(f->unit >> 4) & 1] = 0;
    return sec < 64 ? E_IO : 0;
}

static DirEntry* bu_nextfile(Fcb* f, DirEntry* d)
{
    if (!LIB->card_valid[(f->unit >> 4) & 1] && load_dir(f->unit))
        return 0;
    for (u32 i = LIB->search_pos; i < CARD_FRAMES; i++) {
        const CardFrame* c = &dir_of(f->unit)[i];
        if (c->state != ST_FIRST || !fs_match(LIB->pattern, c->name))
            continue;
        LIB->search_pos = i + 1;
        lib_memset(d, 0, sizeof *d);
        lib_strncpy(d->name, c->name, sizeof d->name); /* a 20-letter name has no end mark */
        d->attr = ST_FIRST & 0xF0;
        d->size = c->size;
        d->head = i + 1;
        return d;
    }
    LIB->search_pos = CARD_FRAMES;
    return 0;
}

static DirEntry* bu_firstfile(Fcb* f, const char* pattern, DirEntry* d)
{
    while (*pattern == '\\' || *pattern == '/')
        pattern++;
    if (lib_strlen(pattern) >= LIB_PATH)
        return 0;
    const int e = use_dir(f->unit);
    if (e) {
        LIB->last_error = (u32)e;
        return 0;
    }
    lib_strcpy(LIB->pattern, *pattern ? pattern : "*");
    LIB->search_pos = 0;
    return bu_nextfile(f, d);
}

static int bu_init(void)
{
    LIB->card_valid[0] = LIB->card_valid[1] = 0;
    return 0;
}

const Dcb fs_card_dcb = {
    .name = "bu",
    .flags = DEV_BLOCK | DEV_FS,
    .sector_size = SECTOR,
    .desc = "MEMORY CARD",
    .init = bu_init,
    .open = bu_open,
    .close = bu_close,
    .read = bu_read,
    .write = bu_write,
    .erase = bu_erase,
    .undelete = bu_undelete,
    .firstfile = bu_firstfile,
    .nextfile = bu_nextfile,
    .format = bu_format,
    .rename = bu_rename,
};
