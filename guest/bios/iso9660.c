/* ISO 9660 as the shell's disc boot and the "cdrom" device read it: the
   root directory from the volume descriptor at LBA 16, directories walked
   record by record straight from the drive's data FIFO (no sector buffer),
   and paths ("DIR\FILE.EXT;1", '/' also taken) looked up from a directory.
   Everything lives on the caller's stack. */
#include "shell.h"

static void skip(u32 n)
{
    while (n--)
        (void)cd_data_byte();
}

static void entry_of(const u8* rec, IsoEntry* e)
{
    e->lba = le32(rec + 2);
    e->size = le32(rec + 10);
    e->flags = rec[25];
}

static int pvd_sector(void* ctx, u32 index)
{
    static const char id[6] = {1, 'C', 'D', '0', '0', '1'};
    for (int i = 0; i < 6; i++)
        if (cd_data_byte() != (u8)id[i])
            return -1;
    skip(156 - 6);
    u8 rec[34];
    for (int i = 0; i < 34; i++)
        rec[i] = cd_data_byte();
    entry_of(rec, ctx);
    return 0;
}

int iso_root(IsoEntry* out) { return cd_read(16, 1, pvd_sector, out) < 0 ? -1 : 0; }

typedef struct {
    iso_record_fn fn;
    void* ctx;
    int stopped;
} Scan;

static int dir_sector(void* ctx, u32 index)
{
    Scan* s = ctx;
    u32 pos = 0;
    while (pos < 2048) {
        const u32 len = cd_data_byte();
        if (len == 0)
            return 1; /* the rest of this sector is padding */
        if (len < 34 || pos + len > 2048)
            return -1;
        u8 rec[33];
        rec[0] = (u8)len;
        for (int i = 1; i < 33; i++)
            rec[i] = cd_data_byte();
        const u32 id_len = rec[32];
        if (33 + id_len > len)
            return -1;
        IsoRecord r;
        entry_of(rec, &r.e);
        r.id_len = id_len < sizeof r.id ? (u8)id_len : 0; /* longer names are never matched */
        for (u32 i = 0; i < id_len; i++) {
            const u8 c = cd_data_byte();
            if (i < sizeof r.id)
                r.id[i] = (char)c;
        }
        r.id[r.id_len] = 0;
        skip(len - 33 - id_len);
        pos += len;
        if (!s->fn(s->ctx, &r)) {
            s->stopped = 1;
            return 0;
        }
    }
    return 1;
}

int iso_scan(const IsoEntry* dir, iso_record_fn fn, void* ctx)
{
    Scan s = {fn, ctx, 0};
    if (!(dir->flags & 2) || cd_read(dir->lba, (dir->size + 2047) >> 11, dir_sector, &s) < 0)
        return -1;
    return s.stopped ? 0 : 1;
}

static int component_end(char c) { return c == 0 || c == '\\' || c == '/' || c == ';'; }

int iso_name_matches(const char* want, const char* id, u32 len)
{
    u32 n = 0;
    while (n < len && id[n] != ';')
        n++;
    if (n && id[n - 1] == '.')
        n--;
    u32 i = 0;
    for (; i < n; i++)
        if (component_end(want[i]) || upper((u8)want[i]) != upper((u8)id[i]))
            return 0;
    return component_end(want[i]);
}

typedef struct {
    const char* name;
    IsoEntry found;
    int hit;
} Lookup;

static int lookup_record(void* ctx, const IsoRecord* r)
{
    Lookup* l = ctx;
    if (r->id_len == 0 || !iso_name_matches(l->name, r->id, r->id_len))
        return 1;
    l->found = r->e;
    l->hit = 1;
    return 0;
}

int iso_find(const IsoEntry* from, const char* path, IsoEntry* out)
{
    IsoEntry cur;
    const char* p = path;
    if (!from || *p == '\\' || *p == '/') {
        if (iso_root(&cur) < 0)
            return 0;
    } else {
        cur = *from;
    }
    for (;;) {
        while (*p == '\\' || *p == '/')
            p++;
        if (component_end(*p))
            break; /* the path ends at a directory */
        Lookup l = {p, {0, 0, 0}, 0};
        if (iso_scan(&cur, lookup_record, &l) < 0 || !l.hit)
            return 0;
        cur = l.found;
        while (!component_end(*p))
            p++;
        if (*p != '\\' && *p != '/')
            break;
    }
    *out = cur;
    return 1;
}
