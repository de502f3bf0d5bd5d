/* The C library's string, memory, number and character functions, the
   random numbers, sorting and searching with the program's own comparison,
   and setjmp/longjmp, as a program calls them through the A0h table. */
#include "klib.h"

static void strings(void)
{
    char buf[32];
    kt_expect("strlen", bios_strlen("hello"), 5);
    kt_expect("strlen empty", bios_strlen(""), 0);
    kt_expect("strlen null", bios_strlen(0), 0);
    kt_expect("strcpy answers dst", (u32)bios_strcpy(buf, "abc"), (u32)buf);
    kt_expect_str("strcpy", buf, "abc");
    kt_expect_str("strcat", bios_strcat(buf, "def"), "abcdef");
    kt_expect_str("strncat", bios_strncat(buf, "ghijk", 2), "abcdefgh");
    /* The 'x' filler shows which bytes strncpy wrote: of n = 5, "ab" fills two and zeros the next
       three, so buf[5] must still be 'x'. */
    bios_memset(buf, 'x', sizeof buf);
    bios_strncpy(buf, "ab", 5);
    kt_expect("strncpy pads with zeros", (u32)(buf[2] | buf[3] | buf[4]), 0);
    kt_expect("strncpy stops at n", (u8)buf[5], 'x');
    bios_memset(buf, 'x', sizeof buf);
    bios_strncpy(buf, "abcdef", 3);
    /* With n = 3 the six-character source is cut before its end mark, so buf is no longer a C
       string here. That is why the next check compares three bytes instead of using kt_expect_str. */
    kt_expect("strncpy leaves no end mark", (u8)buf[3], 'x');
    kt_expect("strncpy copies n", kt_diff(buf, "abc", 3), 3);

    /* cmp and ncmp hold only the expected sign. "abc" and "abd" differ in the third character, so
       n = 2 makes them equal; "\xff" must rank above "a", which requires bytes to be compared as
       unsigned. */
    static const struct {
        const char *a, *b;
        u32 n;
        int cmp, ncmp;
    } cmps[] = {
        {"abc", "abc", 3, 0, 0},  {"abc", "abd", 2, -1, 0}, {"abd", "abc", 3, 1, 1},
        {"ab", "abc", 5, -1, -1}, {"", "", 1, 0, 0},        {"\xff", "a", 1, 1, 1},
    };
    for (u32 i = 0; i < sizeof cmps / sizeof cmps[0]; i++) {
        kt_expect("strcmp", (u32)kt_sign(bios_strcmp(cmps[i].a, cmps[i].b)), (u32)cmps[i].cmp);
        kt_expect("strncmp", (u32)kt_sign(bios_strncmp(cmps[i].a, cmps[i].b, cmps[i].n)), (u32)cmps[i].ncmp);
    }
    kt_expect("strcmp null null", (u32)bios_strcmp(0, 0), 0);
    /* A null pointer ranks below a real string, and two nulls are equal. */
    kt_expect("strcmp null first", (u32)kt_sign(bios_strcmp(0, "a")), (u32)-1);

    const char* s = "a,b;c,d";
    kt_expect("strchr", (u32)bios_strchr(s, ','), (u32)(s + 1));
    kt_expect("index", (u32)bios_index(s, ';'), (u32)(s + 3));
    /* The end mark counts as part of the string, so looking for 0 answers the address just past
       the seven characters, not null. */
    kt_expect("strchr end mark", (u32)bios_strchr(s, 0), (u32)(s + 7));
    kt_expect("strchr missing", (u32)bios_strchr(s, 'z'), 0);
    kt_expect("strrchr", (u32)bios_strrchr(s, ','), (u32)(s + 5));
    kt_expect("rindex", (u32)bios_rindex(s, 'a'), (u32)s);
    kt_expect("strpbrk", (u32)bios_strpbrk(s, ";"), (u32)(s + 3));
    kt_expect("strpbrk none", (u32)bios_strpbrk(s, "xyz"), 0);
    kt_expect("strspn", bios_strspn("aabbcx", "abc"), 5);
    kt_expect("strcspn", bios_strcspn("hello world", " o"), 4);
    kt_expect("strstr", (u32)bios_strstr("find the needle", "needle"), (u32)"find the needle" + 9);
    kt_expect("strstr missing", (u32)bios_strstr("haystack", "needle"), 0);
    /* The first attempt matches "aa" and fails on the third character; the search has to resume
       one character after its start, not after the failure, to find the match at offset 1. */
    kt_expect("strstr partial", (u32)bios_strstr("aaab", "aab"), (u32)"aaab" + 1);

    /* A writable array, because strtok puts end marks into the text it splits. The leading space,
       the doubled comma and the trailing space must not yield empty tokens. */
    char toks[] = " one, two,,three ";
    const char* want[] = {"one", "two", "three"};
    char* t = bios_strtok(toks, " ,");
    for (int i = 0; i < 3; i++) {
        kt_expect_str("strtok", t, want[i]);
        /* Null continues from where the previous call stopped. The third pass therefore leaves in
           t the answer after "three", which has to be null. */
        t = bios_strtok(0, " ,");
    }
    kt_expect("strtok end", (u32)t, 0);
    kt_expect("strtok stays ended", (u32)bios_strtok(0, " ,"), 0);

    kt_expect("toupper", bios_toupper('q'), 'Q');
    kt_expect("toupper other", bios_toupper('5'), '5');
    kt_expect("tolower", bios_tolower('Q'), 'q');
}

static void memory(void)
{
    /* a keeps the values 0 to 39 throughout and serves as the reference; b is the one written to. */
    u8 a[40], b[40];
    for (int i = 0; i < 40; i++)
        a[i] = (u8)i;
    kt_expect("memcpy answers dst", (u32)bios_memcpy(b, a, 40), (u32)b);
    kt_expect("memcpy", kt_diff(a, b, 40), 40);
    bios_memcpy(b + 1, a + 3, 17); /* unaligned both ways */
    kt_expect("memcpy unaligned", kt_diff(b + 1, a + 3, 17), 17);
    /* The copy filled b[1] to b[17] with 3 to 19, so b[18] still has its old value. */
    kt_expect("memcpy stops", b[18], 18);
    bios_memset(b + 3, 0x5A, 9);
    /* Nine bytes from b[3] end at b[11]. The neighbours keep what the unaligned copy left: b[2] is
       4 and b[12] is 14. */
    kt_expect("memset", (u32)(b[2] == 4 && b[3] == 0x5A && b[11] == 0x5A && b[12] == 14), 1);
    kt_expect("memcmp equal", (u32)bios_memcmp(a, a, 40), 0);
    /* The first difference is at index 1, where a has 1 and b has 3. */
    kt_expect("memcmp less", (u32)kt_sign(bios_memcmp(a, b, 40)), (u32)-1);
    kt_expect("memcmp greater", (u32)kt_sign(bios_memcmp(b, a, 40)), 1);
    kt_expect("memcmp none", (u32)bios_memcmp(a, b, 0), 0);
    kt_expect("memchr", (u32)bios_memchr(a, 7, 40), (u32)(a + 7));
    kt_expect("memchr beyond n", (u32)bios_memchr(a, 30, 20), 0);

    /* overlapping moves both ways */
    for (int i = 0; i < 40; i++)
        b[i] = (u8)i;
    /* The target lies above the source, so a plain forward copy would overwrite b[4] onwards
       before reading it; the move down below has the opposite hazard. */
    bios_memmove(b + 4, b, 20);
    kt_expect("memmove up", kt_diff(b + 4, a, 20), 20);
    for (int i = 0; i < 40; i++)
        b[i] = (u8)i;
    bios_memmove(b, b + 5, 20);
    kt_expect("memmove down", kt_diff(b, a + 5, 20), 20);
    for (int i = 0; i < 40; i++)
        b[i] = (u8)i;
    bios_bcopy(b, b + 2, 30); /* source first */
    kt_expect("bcopy overlapping", kt_diff(b + 2, a, 30), 30);
    bios_bzero(b + 1, 5);
    kt_expect("bzero", (u32)(b[0] == 0 && b[1] == 0 && b[5] == 0 && b[6] != 0), 1);
    kt_expect("bcmp equal", (u32)bios_bcmp(a, a + 0, 10), 0);
    kt_expect_true("bcmp differs", bios_bcmp(a, a + 1, 10) != 0);
}

static void numbers(void)
{
    /* The value is kept as a word, so one table serves both strtol and strtoul. Base 0 takes the
       base from the prefix: "017" is octal 15. "102" in base 2 stops at the 2, "0xg" reads just
       the zero, and "abc" in base 10 leaves the end at the start. The last row expects no clamping
       to the signed maximum. */
    static const struct {
        const char* s;
        int base;
        u32 value;
        u32 used; /* characters read */
    } nums[] = {
        {"123", 10, 123, 3},        {"  -42x", 10, (u32)-42, 5}, {"+7", 10, 7, 2},
        {"0x1F", 16, 31, 4},        {"1f", 16, 31, 2},           {"0x1F", 0, 31, 4},
        {"017", 0, 15, 3},          {"99", 0, 99, 2},            {"777", 8, 511, 3},
        {"z", 36, 35, 1},           {"102", 2, 2, 2},            {"abc", 10, 0, 0},
        {"0xg", 16, 0, 1},          {"4294967295", 10, 0xFFFFFFFFu, 10},
    };
    for (u32 i = 0; i < sizeof nums / sizeof nums[0]; i++) {
        char* end = 0;
        kt_expect(nums[i].s, (u32)bios_strtol(nums[i].s, &end, nums[i].base), nums[i].value);
        kt_expect("strtol end", (u32)(end - nums[i].s), nums[i].used);
        kt_expect("strtoul", bios_strtoul(nums[i].s, 0, nums[i].base), nums[i].value);
    }
    kt_expect("atoi", (u32)bios_atoi(" -305abc"), (u32)-305);
    kt_expect("atoi decimal only", (u32)bios_atoi("0x10"), 0);
    kt_expect("atol", (u32)bios_atol("2147483647"), 0x7FFFFFFFu);
    int v = 0;
    const char* s = "812 rest";
    kt_expect("atob end", (u32)bios_atob(s, &v), (u32)(s + 3));
    kt_expect("atob value", (u32)v, 812);

    static const struct {
        int c;
        u32 digit;
    } digits[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'z', 35}, {'Z', 35}, {' ', 9999999}, {'-', 9999999}};
    for (u32 i = 0; i < sizeof digits / sizeof digits[0]; i++)
        kt_expect("todigit", (u32)bios_todigit(digits[i].c), digits[i].digit);
    kt_expect("abs", (u32)bios_abs(-5), 5);
    kt_expect("abs positive", (u32)bios_abs(5), 5);
    kt_expect("labs", (u32)bios_labs(-70000), 70000);

    /* the console's generator, seeded */
    bios_srand(1);
    /* Runs the same recurrence beside the console's generator and compares bits 16 to 30 of each
       state; seed 1 gives 16838 first. */
    u32 next = 1;
    for (int i = 0; i < 5; i++) {
        next = next * 0x41C64E6Du + 0x3039u;
        kt_expect("rand", (u32)bios_rand(), (next >> 16) & 0x7FFF);
    }
    bios_srand(77);
    const int first = bios_rand();
    bios_srand(77);
    kt_expect("srand repeats", (u32)bios_rand(), (u32)first);

    /* no keyboard: input is one end of line */
    char line[4] = "xyz";
    kt_expect("getchar", (u32)bios_getchar(), '\n');
    kt_expect("gets answers dst", (u32)bios_gets(line), (u32)line);
    kt_expect("gets empty line", (u8)line[0], 0);
}

typedef struct {
    int key;
    int order; /* where it stood before sorting */
} Rec;

static u32 compares;

/* Plain subtraction cannot overflow here, since the keys lie between -10 and 39. */
static int by_key(const void* a, const void* b)
{
    compares++;
    return ((const Rec*)a)->key - ((const Rec*)b)->key;
}

static int by_int(const void* a, const void* b) { return *(const int*)a - *(const int*)b; }

static void sorting(void)
{
    Rec r[37];
    u32 x = 99;
    for (int i = 0; i < 37; i++) {
        /* A fixed seed gives the same keys on each run. */
        x = x * 1103515245u + 12345u;
        r[i].key = (int)((x >> 16) % 50) - 10;
        r[i].order = i;
    }
    int sum_before = 0, sum_after = 0;
    for (int i = 0; i < 37; i++)
        sum_before += r[i].key * 100 + r[i].order;
    compares = 0;
    bios_qsort(r, 37, sizeof r[0], by_key);
    u32 unsorted = 0;
    for (int i = 0; i < 37; i++) {
        sum_after += r[i].key * 100 + r[i].order;
        if (i && r[i - 1].key > r[i].key)
            unsorted++;
    }
    kt_expect("qsort orders", unsorted, 0);
    /* The sum does not depend on order, so a lost or doubled element would normally change it. */
    kt_expect("qsort keeps the elements", (u32)sum_after, (u32)sum_before);
    kt_expect_true("qsort called the comparison", compares > 36);
    int one[1] = {5};
    bios_qsort(one, 1, 4, by_int);
    bios_qsort(one, 0, 4, by_int);
    kt_expect("qsort of one", (u32)one[0], 5);

    int sorted[] = {-7, -2, 0, 3, 3, 8, 21, 40};
    for (int i = 0; i < 8; i++) {
        const int* hit = bios_bsearch(&sorted[i], sorted, 8, 4, by_int);
        /* The value is compared, not the address, because 3 occurs twice and a binary search may
           land on either. */
        kt_expect_true("bsearch finds", hit && *hit == sorted[i]);
    }
    /* One key below the range, two in gaps and one above it. */
    const int missing[] = {-8, 1, 22, 41};
    for (int i = 0; i < 4; i++)
        kt_expect("bsearch missing", (u32)bios_bsearch(&missing[i], sorted, 8, 4, by_int), 0);
    kt_expect("bsearch empty", (u32)bios_bsearch(&sorted[0], sorted, 0, 4, by_int), 0);
    const int k = 3;
    /* A scan from the front must answer the first 3, at index 3. */
    kt_expect("lsearch first", (u32)bios_lsearch(&k, sorted, 8, 4, by_int), (u32)&sorted[3]);
    kt_expect("lsearch missing", (u32)bios_lsearch(&missing[1], sorted, 8, 4, by_int), 0);
}

static u32 jump_buf[12];
/* Counts up from zero and is not reset, so the expected 6 holds for a single run of jumps. */
static int depth;

/* Kept out of line so that longjmp has real nested frames to abandon. dive(5) enters with n from 5
   down to 0, which makes six increments. */
static void __attribute__((noinline)) dive(int n)
{
    volatile int local = n;
    depth++;
    if (n == 0)
        bios_longjmp(jump_buf, 0x1234);
    dive(local - 1);
    depth = -100; /* never reached */
}

static void jumps(void)
{
    /* Pins known values in s0 and s7, which a callee must preserve. The empty asm statements claim
       to change them, so the compiler cannot check against constants it already knows. */
    register u32 keep_s0 __asm__("$16") = 0x5005;
    register u32 keep_s7 __asm__("$23") = 0x5707;
    __asm__ volatile("" : "+r"(keep_s0), "+r"(keep_s7));
    /* Volatile because C leaves an ordinary local indeterminate if it changes between setjmp and
       longjmp. */
    volatile int rounds = 0;
    const u32 sp_before = (u32)__builtin_frame_address(0);
    /* Returns twice: first with 0, which starts the dive, then with 0x1234, which skips the branch
       and goes on to the checks. */
    const int r = bios_setjmp(jump_buf);
    __asm__ volatile("" : "+r"(keep_s0), "+r"(keep_s7));
    if (r == 0) {
        rounds++;
        dive(5);
    }
    kt_expect("setjmp answers longjmp's value", (u32)r, 0x1234);
    kt_expect("longjmp came back once", (u32)rounds, 1);
    kt_expect("dive went deep", (u32)depth, 6);
    kt_expect("frame kept", (u32)__builtin_frame_address(0), sp_before);
    kt_expect("s0 kept", keep_s0, 0x5005);
    kt_expect("s7 kept", keep_s7, 0x5707);
    kt_expect("jump buffer ra", jump_buf[0] != 0, 1);
}

int main(void)
{
    kt_begin("libc");
    strings();
    memory();
    numbers();
    sorting();
    jumps();
    return kt_done();
}
