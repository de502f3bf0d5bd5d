/* Booting from the disc as the console's shell does: the path of
   SYSTEM.CNF's BOOT line (PSX.EXE without one) walked through the
   directories (iso9660.c), the kernel configured from its TCB, EVENT and
   STACK lines (SetConf), then the PS-X EXE: its header into the scratchpad
   and its image straight into RAM by DMA channel 3. SYSTEM.CNF is read
   byte by byte from the data FIFO, so no sector buffer is needed and
   nothing of the boot stays in RAM. */
#include "layout.h"
#include "shell.h"

#define PATH_MAX_LEN 64

/* ---- SYSTEM.CNF: the BOOT line */

/* the kernel's configuration lines, in SetConf's order */
enum { CNF_EVENT, CNF_TCB, CNF_STACK };

typedef struct {
    u32 left;              /* file bytes not read yet */
    char* path;            /* PATH_MAX_LEN bytes: what follows "cdrom:" */
    int hit;
    u32 conf[3];           /* the console's defaults unless a line names them */
} CnfScan;

static int starts_with(const char* s, const char* word)
{
    for (; *word; s++, word++)
        if (upper((u8)*s) != (u8)*word)
            return 0;
    return 1;
}

/* "KEY = value" (spaces optional, any case): where the value starts, or 0 */
static const char* value_of(const char* line, const char* key)
{
    if (!starts_with(line, key))
        return 0;
    while (*key++)
        line++;
    while (*line == ' ' || *line == '\t')
        line++;
    if (*line++ != '=')
        return 0;
    while (*line == ' ' || *line == '\t')
        line++;
    return line;
}

/* "BOOT = cdrom:\DIR\NAME;1" */
static int boot_line(const char* line, char* path)
{
    line = value_of(line, "BOOT");
    if (!line || !starts_with(line, "CDROM:"))
        return 0;
    line += 6;
    int n = 0;
    while (*line && *line != ' ' && *line != '\t' && n < PATH_MAX_LEN - 1)
        path[n++] = *line++;
    path[n] = 0;
    return n > 0;
}

/* "EVENT = 10": the hexadecimal value */
static int conf_line(const char* line, const char* key, u32* value)
{
    line = value_of(line, key);
    if (!line)
        return 0;
    u32 v = 0;
    int digits = 0;
    for (;; line++, digits++) {
        const u8 c = upper((u8)*line);
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            break;
        v = v << 4 | (u32)d;
    }
    if (!digits)
        return 0;
    *value = v;
    return 1;
}

static int cnf_sector(void* ctx, u32 index)
{
    CnfScan* c = ctx;
    char line[96];
    u32 n = 0;
    for (u32 i = 0; i < 2048 && c->left; i++) {
        const char ch = (char)cd_data_byte();
        c->left--;
        const int eol = ch == '\r' || ch == '\n';
        if (!eol && n < sizeof line - 1)
            line[n++] = ch;
        if (!eol && c->left && i < 2047)
            continue;
        line[n] = 0;
        n = 0;
        if (boot_line(line, c->path))
            c->hit = 1;
        conf_line(line, "EVENT", &c->conf[CNF_EVENT]);
        conf_line(line, "TCB", &c->conf[CNF_TCB]);
        conf_line(line, "STACK", &c->conf[CNF_STACK]);
    }
    return 0; /* the lines are expected in the first sector */
}

/* ---- the PS-X EXE */

typedef struct {
    u32 t_addr, t_words; /* image destination and size in words */
    u32 done;            /* words moved so far */
} ExeLoad;

static int exe_sector(void* ctx, u32 index)
{
    ExeLoad* e = ctx;
    if (index == 0) {
        static const char magic[8] = {'P', 'S', '-', 'X', ' ', 'E', 'X', 'E'};
        u8 h[0x50];
        for (int i = 0; i < 0x50; i++)
            h[i] = cd_data_byte();
        for (int i = 0; i < 8; i++)
            if (h[i] != (u8)magic[i])
                return -1;
        for (int i = 0; i < 0x50 / 4; i++)
            IO32(KV_EXE_HEADER + 4 * i) = le32(h + 4 * i);
        e->t_addr = le32(h + 0x18);
        e->t_words = le32(h + 0x1C) / 4;
        return e->t_words ? 1 : 0;
    }
    u32 words = e->t_words - e->done;
    if (words > 512)
        words = 512;
    if (cd_dma(e->t_addr + 4 * e->done, words) < 0)
        return -1;
    e->done += words;
    return e->done < e->t_words ? 1 : 0;
}

static void print_path(const char* p)
{
    print("kelvanite bios: boot cdrom:");
    print(p);
    rom_putchar('\n');
}

int disc_boot_load(void)
{
    if (!cd_start())
        return 0;
    char path[PATH_MAX_LEN];
    IsoEntry f;
    if (iso_find(0, "SYSTEM.CNF;1", &f) && !(f.flags & 2)) {
        CnfScan c = {f.size, path, 0, {16, 4, KV_DEFAULT_SP}};
        if (cd_read(f.lba, 1, cnf_sector, &c) < 0 || !c.hit)
            return -1;
        rom_set_conf(c.conf[CNF_EVENT], c.conf[CNF_TCB], c.conf[CNF_STACK]);
    } else {
        const char fallback[] = "\\PSX.EXE;1";
        for (u32 i = 0; i < sizeof fallback; i++)
            path[i] = fallback[i];
    }
    print_path(path);
    if (!iso_find(0, path, &f) || (f.flags & 2) || f.size < 2048)
        return -1;
    ExeLoad e = {0, 0, 0};
    const u32 sectors = (f.size + 2047) >> 11;
    if (cd_read(f.lba, sectors, exe_sector, &e) < 0 || !e.t_words || e.done != e.t_words)
        return -1;
    return 1;
}
