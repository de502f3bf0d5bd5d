/* What the ROM library's units share: its one data record in RAM at
   KV_LIB_DATA (ROM code has no writable data of its own), the file-device
   records (device control blocks and file control blocks in the console's
   layouts), the error codes, and the kernel services reached through the
   kernel-call vectors as a program reaches them. */
#ifndef KV_LIB_H
#define KV_LIB_H

#include "layout.h"
#include "shell.h"

typedef unsigned int size_t;
typedef __builtin_va_list va_list;
#define va_start(ap, last) __builtin_va_start(ap, last)
#define va_arg(ap, type) __builtin_va_arg(ap, type)
#define va_end(ap) __builtin_va_end(ap)

/* ---- file-device error codes, as GetLastError and GetLastFileError report them */
enum {
    E_NONE = 0, E_NOENT = 2, E_IO = 5, E_NOEXEC = 8, E_BADF = 9, E_NOMEM = 12, E_BUSY = 16,
    E_EXIST = 17, E_NODEV = 19, E_INVAL = 22, E_MFILE = 24, E_NOSPC = 28, E_FORMAT = 31,
};

/* open modes */
#define O_READ    0x0001u
#define O_WRITE   0x0002u
#define O_NBLOCK  0x0004u
#define O_CREAT   0x0200u
#define O_ASYNC   0x8000u

/* device flags */
#define DEV_CHAR  0x01u
#define DEV_BLOCK 0x04u
#define DEV_FS    0x10u

typedef struct Fcb Fcb;
typedef struct DirEntry DirEntry;

/* Device control block, 0x50 bytes: what AddDevice takes. Every operation
   but init and remove answers 0 for success or an error code, read and
   write the bytes moved or -1; firstfile and nextfile the entry or 0. */
typedef struct {
    const char* name;
    u32 flags;
    u32 sector_size;
    const char* desc;
    int (*init)(void);
    int (*open)(Fcb* f, const char* path, u32 mode);
    int (*inout)(Fcb* f, u32 cmd);
    int (*close)(Fcb* f);
    int (*ioctl)(Fcb* f, u32 cmd, u32 arg);
    int (*read)(Fcb* f, void* dst, u32 len);
    int (*write)(Fcb* f, const void* src, u32 len);
    int (*erase)(Fcb* f, const char* path);
    int (*undelete)(Fcb* f, const char* path);
    DirEntry* (*firstfile)(Fcb* f, const char* pattern, DirEntry* d);
    DirEntry* (*nextfile)(Fcb* f, DirEntry* d);
    int (*format)(Fcb* f);
    int (*chdir)(Fcb* f, const char* path);
    int (*rename)(Fcb* f1, const char* old_path, Fcb* f2, const char* new_path);
    int (*remove)(void);
    int (*testdevice)(Fcb* f, const char* path);
} Dcb;

/* File control block, 0x2C bytes. */
struct Fcb {
    u32 mode;   /* open mode; 0: free */
    u32 unit;   /* the number after the device name (bu10: 0x10) */
    u32 buf;    /* transfer address */
    u32 len;    /* transfer length */
    u32 pos;    /* file position */
    u32 dflags; /* the device's flags */
    u32 error;  /* last error on this file */
    const Dcb* dcb;
    u32 size;   /* file size */
    u32 first;  /* first sector (cdrom) or block (card) */
    u32 fd;     /* this file's number */
};

/* Directory entry of firstfile/nextfile, 40 bytes. */
struct DirEntry {
    char name[20];
    u32 attr;
    u32 size;
    DirEntry* next;
    u32 head; /* first sector or block */
    char system[4];
};

#define LIB_FILES 16
#define LIB_DEVICES 10
#define LIB_PATH 64
#define CARD_FRAMES 15

/* one directory frame of a memory card, what the card device keeps of it */
typedef struct {
    u8 state;   /* 0x51-0x53 in use, 0xA0 free, 0xA1-0xA3 deleted */
    u8 pad;
    u16 next;   /* next block - 1, 0xFFFF at the end */
    u32 size;
    char name[24];
} CardFrame;

typedef struct {
    /* C library */
    u32 rand_next;
    char* strtok_next;
    u32 heap_lo, heap_hi; /* InitHeap's arena; heap_hi 0 before it */
    u32 last_error;
    /* file devices */
    Fcb fcb[LIB_FILES];
    Dcb dev[LIB_DEVICES];
    /* the search firstfile started, for nextfile */
    Fcb search;
    char pattern[LIB_PATH];
    u32 search_pos;
    /* cdrom: the current directory (0: the root) and the listing's */
    u32 cd_cwd_lba, cd_cwd_size;
    u32 cd_list_lba, cd_list_size;
    /* card: each port's card directory, as last read */
    u32 card_valid[2];
    CardFrame card_dir[2][CARD_FRAMES];
    u8 card_sector[128];
    /* LoadExec's header of the program it runs */
    u32 exec_header[16];
} LibData;

#define LIB ((LibData*)(0x80000000u | KV_LIB_DATA))
/* LoadExec runs on a stack of its own at the top of the library's data: the
   caller's stack may lie where the new program loads */
#define LIB_STACK_SIZE 0x800u
#define LIB_STACK_TOP (0x80000000u | (KV_LIB_DATA + KV_LIB_DATA_SIZE))
_Static_assert(sizeof(LibData) <= KV_LIB_DATA_SIZE - LIB_STACK_SIZE, "library data overflows");
_Static_assert(sizeof(Dcb) == 0x50 && sizeof(Fcb) == 0x2C && sizeof(DirEntry) == 40, "console layouts");

/* ---- kernel services, through the vectors (lib_kcall.S) */
void kcall_flush_cache(void);
int kcall_deliver_event(u32 cls, u32 spec);
/* port 0x00 or 0x10; 1 when the sector's exchange started */
int kcall_card_write(u32 port, u32 sector, const void* src);
int kcall_card_read(u32 port, u32 sector, void* dst);
/* slot 0 or 1: ready 0x01, busy 0x02/0x04/0x08, failed 0x11/0x21 */
u32 kcall_card_status(u32 slot);
/* lets the next exchange go on with a card that came in new */
void kcall_card_allow_new(void);

/* ---- the C library (lib_string.c, lib_search.c, lib_heap.c, lib_printf.c,
   lib_asm.S) */
void* lib_memcpy(void* dst, const void* src, size_t n);
void* lib_memset(void* dst, int c, size_t n);
void* lib_memmove(void* dst, const void* src, size_t n);
int lib_memcmp(const void* a, const void* b, size_t n);
void* lib_memchr(const void* p, int c, size_t n);
void lib_bcopy(const void* src, void* dst, size_t n);
void lib_bzero(void* dst, size_t n);
int lib_bcmp(const void* a, const void* b, size_t n);
size_t lib_strlen(const char* s);
char* lib_strcpy(char* dst, const char* src);
char* lib_strncpy(char* dst, const char* src, size_t n);
char* lib_strcat(char* dst, const char* src);
char* lib_strncat(char* dst, const char* src, size_t n);
int lib_strcmp(const char* a, const char* b);
int lib_strncmp(const char* a, const char* b, size_t n);
char* lib_strchr(const char* s, int c);
char* lib_strrchr(const char* s, int c);
size_t lib_strspn(const char* s, const char* set);
size_t lib_strcspn(const char* s, const char* set);
char* lib_strpbrk(const char* s, const char* set);
char* lib_strtok(char* s, const char* set);
char* lib_strstr(const char* s, const char* sub);
int lib_toupper(int c);
int lib_tolower(int c);
int lib_todigit(int c);
int lib_abs(int v);
u32 lib_strtoul(const char* s, char** end, int base);
int lib_strtol(const char* s, char** end, int base);
int lib_atoi(const char* s);
char* lib_atob(const char* s, int* out);
int lib_rand(void);
void lib_srand(u32 seed);
int lib_getchar(void);
char* lib_gets(char* dst);
typedef int (*lib_cmp_fn)(const void*, const void*);
void lib_qsort(void* base, size_t n, size_t w, lib_cmp_fn cmp);
void* lib_bsearch(const void* key, const void* base, size_t n, size_t w, lib_cmp_fn cmp);
void* lib_lsearch(const void* key, const void* base, size_t n, size_t w, lib_cmp_fn cmp);
void lib_init_heap(u32 addr, u32 size);
void* lib_malloc(size_t n);
void lib_free(void* p);
void* lib_calloc(size_t count, size_t size);
void* lib_realloc(void* p, size_t n);
int lib_printf(const char* fmt, ...);
int lib_setjmp(u32* buf);
void lib_longjmp(u32* buf, int value);

/* ---- the GPU (lib_gpu.c) */
int lib_gpu_dw(u32 x, u32 y, u32 w, u32 h, const u32* src);
int lib_gpu_send_dma(u32 x, u32 y, u32 w, u32 h, const u32* src);
void lib_gpu_gp1(u32 cmd);
int lib_gpu_cw(u32 cmd);
void lib_gpu_cwp(const u32* src, u32 n);
int lib_gpu_send_list(const u32* list);
void lib_gpu_abort_dma(void);
u32 lib_gpu_status(void);
int lib_gpu_sync(void);

/* ---- programs (exec.c, lib_asm.S) */
u32 lib_load_test(const char* path, u32* header);
int lib_load(const char* path, u32* header);
int lib_exec(u32* header, int argc, char** argv);
int lib_load_exec(const char* path, u32 stack_base, u32 stack_size);
void lib_boot(void);

/* ---- file devices (fs_device.c) */
void fs_init(void);
/* the device named by path's "name[unit]:" prefix; *rest gets what follows
   the colon, *unit the number. Null when none matches. */
const Dcb* fs_device(const char* path, const char** rest, u32* unit);
int fs_add_device(const Dcb* d);
int fs_remove_device(const char* name);
int lib_open(const char* path, u32 mode);
int lib_read(int fd, void* dst, u32 len);
int lib_write(int fd, const void* src, u32 len);
int lib_close(int fd);
int lib_lseek(int fd, int off, int whence);
int lib_ioctl(int fd, u32 cmd, u32 arg);
int lib_get_device_flag(int fd);
int lib_getc(int fd);
int lib_putc(int c, int fd);
int lib_last_error(void);
int lib_last_file_error(int fd);
DirEntry* lib_firstfile(const char* pattern, DirEntry* d);
DirEntry* lib_nextfile(DirEntry* d);
int lib_erase(const char* path);
int lib_undelete(const char* path);
int lib_format(const char* path);
int lib_chdir(const char* path);
int lib_testdevice(const char* path);
int lib_rename(const char* old_path, const char* new_path);
void fs_print_devices(void);
/* what a device's pattern matching shares: '?' takes any one character, '*'
   any run of them; letters compare without case */
int fs_match(const char* pattern, const char* name);

/* ---- the standard devices */
extern const Dcb fs_tty_dcb;
extern const Dcb fs_cdrom_dcb;
extern const Dcb fs_card_dcb;

/* ---- the CD helpers (fs_cdrom.c) */
int lib_cd_get_lbn(const char* path);
int lib_cd_read_sector(u32 count, u32 lba, void* dst);
int lib_cd_get_status(void);
int lib_96_init(void);
int lib_96_remove(void);

#endif
