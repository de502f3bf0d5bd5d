/* The ROM library's calls for the test programs (klib_calls.S), and checks
   of strings and of memory beside ktest.h's checks of words. */
#ifndef KLIB_TEST_H
#define KLIB_TEST_H

#include "ktest.h"

typedef unsigned int size_t;
typedef unsigned char u8;

/* files */
int bios_open(const char* path, u32 mode);
int bios_lseek(int fd, int off, int whence);
int bios_read(int fd, void* dst, u32 len);
int bios_write(int fd, const void* src, u32 len);
int bios_close(int fd);
int bios_ioctl(int fd, u32 cmd, u32 arg);
int bios_get_device_flag(int fd);
int bios_getc(int fd);
int bios_putc(int c, int fd);
int bios_chdir(const char* path);
int bios_format(const char* dev);
typedef struct DirEntry {
    char name[20];
    u32 attr, size;
    struct DirEntry* next;
    u32 head;
    char system[4];
} DirEntry;
DirEntry* bios_firstfile(const char* pattern, DirEntry* d);
DirEntry* bios_nextfile(DirEntry* d);
int bios_rename(const char* from, const char* to);
int bios_erase(const char* path);
int bios_undelete(const char* path);
int bios_last_error(void);
int bios_last_file_error(int fd);
int bios_96_init(void);
int bios_bu_init(void);
int bios_init_card(int pad_enable);
int bios_start_card(void);
int bios_card_read(u32 port, u32 sector, void* dst);
void bios_new_card(void);
u32 bios_card_status(u32 slot);
u32 bios_open_event(u32 cls, u32 spec, u32 mode, void* fn);
int bios_close_event(u32 ev);
int bios_test_event(u32 ev);
int bios_enable_event(u32 ev);
int bios_cd_get_lbn(const char* path);
int bios_cd_read_sector(u32 count, u32 lba, void* dst);
int bios_cd_get_status(void);

/* the device table: a device control block of the console's layout */
typedef struct {
    const char* name;
    u32 flags, sector_size;
    const char* desc;
    void* fn[16]; /* init, open, inout, close, ioctl, read, write, erase, undelete,
                     firstfile, nextfile, format, chdir, rename, remove, testdevice */
} DeviceBlock;
int bios_add_device(const DeviceBlock* d);
int bios_remove_device(const char* name);

/* the GPU */
int bios_gpu_dw(u32 x, u32 y, u32 w, u32 h, const u32* src);
int bios_gpu_send_dma(u32 x, u32 y, u32 w, u32 h, const u32* src);
void bios_gpu_gp1(u32 cmd);
int bios_gpu_cw(u32 cmd);
void bios_gpu_cwp(const u32* src, u32 n);
int bios_gpu_send_list(const u32* list);
void bios_gpu_abort_dma(void);
u32 bios_gpu_status(void);
int bios_gpu_sync(void);

/* programs */
u32 bios_load_test(const char* path, u32* header);
int bios_load(const char* path, u32* header);
int bios_exec(u32* header, int argc, char** argv);
int bios_load_exec(const char* path, u32 stack_base, u32 stack_size);
void bios_boot(void);

/* the C library */
int bios_todigit(int c);
u32 bios_strtoul(const char* s, char** end, int base);
int bios_strtol(const char* s, char** end, int base);
int bios_abs(int v);
int bios_labs(int v);
int bios_atoi(const char* s);
int bios_atol(const char* s);
char* bios_atob(const char* s, int* out);
int bios_setjmp(u32* buf);
void bios_longjmp(u32* buf, int value);
char* bios_strcat(char* d, const char* s);
char* bios_strncat(char* d, const char* s, size_t n);
int bios_strcmp(const char* a, const char* b);
int bios_strncmp(const char* a, const char* b, size_t n);
char* bios_strcpy(char* d, const char* s);
char* bios_strncpy(char* d, const char* s, size_t n);
size_t bios_strlen(const char* s);
char* bios_index(const char* s, int c);
char* bios_rindex(const char* s, int c);
char* bios_strchr(const char* s, int c);
char* bios_strrchr(const char* s, int c);
char* bios_strpbrk(const char* s, const char* set);
size_t bios_strspn(const char* s, const char* set);
size_t bios_strcspn(const char* s, const char* set);
char* bios_strtok(char* s, const char* set);
char* bios_strstr(const char* s, const char* sub);
int bios_toupper(int c);
int bios_tolower(int c);
void bios_bcopy(const void* s, void* d, size_t n);
void bios_bzero(void* d, size_t n);
int bios_bcmp(const void* a, const void* b, size_t n);
void* bios_memcpy(void* d, const void* s, size_t n);
void* bios_memset(void* d, int c, size_t n);
void* bios_memmove(void* d, const void* s, size_t n);
int bios_memcmp(const void* a, const void* b, size_t n);
void* bios_memchr(const void* p, int c, size_t n);
int bios_rand(void);
void bios_srand(u32 seed);
typedef int (*cmp_fn)(const void*, const void*);
void bios_qsort(void* base, size_t n, size_t w, cmp_fn cmp);
void* bios_lsearch(const void* key, const void* base, size_t n, size_t w, cmp_fn cmp);
void* bios_bsearch(const void* key, const void* base, size_t n, size_t w, cmp_fn cmp);
void* bios_malloc(size_t n);
void bios_free(void* p);
void* bios_calloc(size_t n, size_t size);
void* bios_realloc(void* p, size_t n);
void bios_init_heap(void* addr, size_t size);
int bios_getchar(void);
char* bios_gets(char* dst);
int bios_printf(const char* fmt, ...);

/* what the compiler calls for block clears and copies: the library's own
   (each program is one C file) */
void* memset(void* d, int c, size_t n) { return bios_memset(d, c, n); }
void* memcpy(void* d, const void* s, size_t n) { return bios_memcpy(d, s, n); }

/* the test's own helpers: the program links no C library */
static inline int kt_strlen(const char* s)
{
    int n = 0;
    while (s && s[n])
        n++;
    return n;
}

static inline int kt_streq(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

static inline void kt_print_quoted(const char* s)
{
    kt_putchar('"');
    if (s)
        kt_print(s);
    else
        kt_print("(null pointer)");
    kt_putchar('"');
}

/* a check of two strings: prints both when they differ */
static inline void kt_expect_str(const char* what, const char* got, const char* want)
{
    if (kt_streq(got, want))
        return;
    kt_fail_line(what);
    kt_print_quoted(got);
    kt_print(" want ");
    kt_print_quoted(want);
    kt_putchar('\n');
}

/* the first index where two byte ranges differ, or n */
static inline u32 kt_diff(const void* a, const void* b, u32 n)
{
    const u8 *x = a, *y = b;
    u32 i = 0;
    while (i < n && x[i] == y[i])
        i++;
    return i;
}

/* a check that a condition holds */
static inline void kt_expect_true(const char* what, int cond) { kt_expect(what, cond != 0, 1); }

/* the sign of a comparison's answer */
static inline int kt_sign(int v) { return v < 0 ? -1 : v > 0; }

#endif
