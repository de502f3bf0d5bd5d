# Runs of RAM loads and stores among register instructions, broken by
# accesses that leave RAM: root counter 0 read between RAM accesses (it sees
# the clock), the scratchpad, an I/O store, a KSEG2 store, stores to watched
# pages (low RAM, the program's own image), a load right after a store,
# two loads into one register, a load into r0, stores in delay slots,
# register-only runs whose instruction fetches miss the cache, and runs
# holding loads that miss it (cold, evicted, inside a load's window,
# twice in one window), a return point whose run starts with a load while
# the callee's last load still holds free cycles, return points whose runs
# take such free cycles from the shadow callees usually return in,
# loads of mixed widths off one base (in RAM, in the scratchpad, one
# misaligned), stores right after the cache is isolated, a block that
# loops on itself (with the cache isolated too), code the program copies and
# runs, code patched by a store beside another off one base, a
# function that starts in another's delay slot, and a switch whose table
# the program changes between two runs.
# Results go to 0x1F0000; v0 sums what the loop read.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        lui     $s0, 0x001F
        lui     $t0, 0x1F80                  # I/O page and scratchpad
        sw      $zero, 0x1104($t0)           # counter 0: system clock
        la      $t5, data
        li      $s1, 24
        move    $v0, $zero
loop:
        lw      $t1, 0($t5)
        addiu   $t2, $t1, 3
        lw      $t3, 4($t5)
        lw      $t3, 8($t5)                  # the same register again
        sw      $t2, 0x100($s0)
        lw      $t4, 0x1100($t0)             # counter 0 amid the run
        sh      $t3, 0x104($s0)
        lhu     $t6, 0x100($s0)              # right after stores
        sb      $t4, 0x106($s0)
        lw      $zero, 0($t5)
        sw      $t1, 0x10($t0)               # scratchpad
        lw      $t7, 0x10($t0)
        sw      $t6, 0x200($zero)            # low RAM
        lh      $t8, 0x200($zero)
        sw      $t8, 12($t5)                 # the program's own image
        lui     $t9, 0xC000
        sw      $t1, 0x100($t9)              # KSEG2: ignored
        sw      $t7, 0x1074($t0)             # I_MASK (an I/O store)
        sw      $zero, 0x1074($t0)
        lw      $t9, 0x104($s0)
        addu    $v0, $v0, $t9
        addu    $v0, $v0, $t8
        addu    $v0, $v0, $t4
        addu    $v0, $v0, $t7
        addiu   $s1, $s1, -1
        bne     $s1, $zero, loop
        sw      $v0, 0x108($s0)              # a store in the delay slot
        jal     leaf
        sw      $s1, 0x10C($s0)
        # byte loads amid runs, and runs that start while a load is still
        # outstanding: after a load the run does not hold (lwl), at a loop
        # head whose branch has a load in its delay slot, and after a byte
        # load from the I/O page
        li      $s1, 12
        lw      $t1, 0($t5)
loop2:
        lbu     $t2, 1($t5)                  # starts after the delay slot's load
        addiu   $t2, $t2, 1
        lb      $t3, 3($t5)
        lb      $t3, 2($t5)                  # the same register again
        lbu     $t7, 0x201($zero)            # base r0, low RAM
        sb      $t2, 0x120($s0)
        lbu     $t8, 0x120($s0)              # right after the store
        addu    $v0, $v0, $t3
        lwl     $t9, 7($t5)                  # not in a run
        addu    $v0, $v0, $t8                # starts after the lwl's load
        lw      $t8, 4($t5)
        addu    $v0, $v0, $t9
        addiu   $t1, $t1, 5
        addu    $v0, $v0, $t7
        lhu     $t2, 0x120($s0)
        addu    $v0, $v0, $t1
        mult    $t2, $t3                     # closes a run that holds loads
        lw      $t6, 0($t5)
        mflo    $t9                          # before the product is ready
        addu    $v0, $v0, $t9
        lbu     $t4, 0x1100($t0)             # counter 0 as a byte
        addu    $v0, $v0, $t4
        lb      $t6, 0x10($t0)               # scratchpad
        addu    $v0, $v0, $t6
        divu    $v0, $s1
        addiu   $t7, $t7, 1
        mfhi    $t9                          # a run that ends in a long stall
        lw      $t6, 0x1100($t0)
        multu   $t6, $t9                     # the product's time from the clock
        addu    $v0, $v0, $t9
        mflo    $t9
        addu    $v0, $v0, $t9
        lw      $t6, 8($t5)
        swl     $t2, 0x131($s0)              # not in a run: the next starts in
        addu    $v0, $v0, $t2                # the load's window
        lw      $t2, 0($t5)
        addu    $v0, $v0, $t6
        addiu   $s1, $s1, -1
        bne     $s1, $zero, loop2
        lw      $t1, 12($t5)                 # a load in the delay slot
        sw      $v0, 0x124($s0)
        sw      $t1, 0x128($s0)
        # runs whose fetches miss inside the run: hot and evict share cache
        # lines, so each call finds the other's code there; so do twold and
        # twoev, whose run misses twice in one load's window (the first miss
        # decides the run's timing), and hotld and
        # evictld, runs holding loads and stores (cold the first time),
        # whose misses fall right after a load, inside a committed load's
        # window, and in a register-only run that starts in a load's window
        li      $s1, 6
loop3:
        jal     hot
        nop
        jal     evict
        nop
        jal     twold
        nop
        jal     twoev
        nop
        jal     hotld
        nop
        jal     evictld
        addiu   $s1, $s1, -1
        bne     $s1, $zero, loop3
        nop
        # a callee's last load leaves free cycles in its register's entry
        # at the return point, whose run starts with a load before any step
        # names that register: the load ends them (warm from the second
        # call on, so that no miss at the return point settles them first;
        # called through a register, so that the run there is worked out
        # from the clean state)
        li      $s1, 3
        la      $t9, shadowld
5:      jalr    $t9
        nop
        lw      $t1, 0x10C($s0)
        addu    $t2, $t1, $t3
        addu    $t4, $t4, $t3
        addu    $t6, $t4, $t2
        addiu   $s1, $s1, -1
        bne     $s1, $zero, 5b
        addu    $v0, $v0, $t6
        # the same through a register where the callees return in the
        # shadow returns leave most often here (three of them): the runs
        # there take its free cycles up to a step that names t6 (the first
        # step, the second, the third across a line start)
        li      $s1, 3
6:      la      $t9, shad1
        jalr    $t9
        nop
        addu    $t7, $t6, $t1
        la      $t9, shad2
        jalr    $t9
        nop
        addu    $t7, $t1, $t2
        addu    $t8, $t6, $t7
        addu    $v0, $v0, $t8
        la      $t9, shad3
        .balign 16
        nop
        jalr    $t9
        nop
        addu    $t7, $t1, $t2
        addu    $t8, $t7, $t1
        addu    $v0, $v0, $t6
        addiu   $s1, $s1, -1
        bne     $s1, $zero, 6b
        addu    $v0, $v0, $t7
        # the cache isolated amid a block: the stores right after it go to
        # the cache, not to RAM (nor may they once it is restored)
        li      $t1, 0x5A5A5A5A
        sw      $t1, 0x150($s0)
        sw      $t1, 0x154($s0)
        mfc0    $t3, $12
        lui     $t4, 0x0001
        or      $t4, $t3, $t4
        mtc0    $t4, $12
        nop
        sw      $zero, 0x150($s0)
        addiu   $t6, $s1, 2
        sw      $t6, 0x154($s0)
        mtc0    $t3, $12
        nop
        lw      $t6, 0x150($s0)
        lw      $t7, 0x154($s0)
        addu    $v0, $v0, $t6
        addu    $v0, $v0, $t7
        # a block that loops on itself: its later passes skip the fetch
        # checks (the pass before fetched each of its lines); the same with
        # the cache isolated in tag test mode, where each pass's store in its
        # last line puts another tag in the slot of its first line, which
        # every pass then misses again
        li      $t1, 30
        .balign 16
7:      addiu   $t1, $t1, -1
        xor     $t2, $v0, $t1
        addu    $v0, $v0, $t2
        sll     $t2, $t2, 3
        subu    $v0, $v0, $t2
        srl     $t6, $v0, 5
        addu    $v0, $v0, $t6
        sra     $t6, $t2, 2
        xor     $v0, $v0, $t6
        bne     $t1, $zero, 7b
        addu    $v0, $v0, $t1
        lui     $t8, 0xFFFE
        lw      $t9, 0x130($t8)              # the cache control as it stands
        li      $t6, 0x804                   # tag test mode
        sw      $t6, 0x130($t8)
        la      $t7, 8f
        mfc0    $t3, $12
        lui     $t4, 0x0001
        or      $t4, $t3, $t4
        li      $t1, 12
        mtc0    $t4, $12
        nop
        .balign 16
8:      addiu   $t1, $t1, -1
        addu    $v0, $v0, $t1
        xor     $t2, $v0, $t1
        sll     $t2, $t2, 1
        addu    $v0, $v0, $t2
        sw      $zero, 0x1000($t7)           # the first line's slot, another tag
        bne     $t1, $zero, 8b
        nop
        # the same store in the line it runs in, in a function of its own
        # (the interpreter runs the rest of it once its line is fetched
        # again)
        jal     tagself
        nop
        mtc0    $t3, $12
        nop
        sw      $t9, 0x130($t8)
        # code copied to a page of its own and run there by the interpreter,
        # then patched by two stores off one base whose first lands in a
        # plain page: the far one is in the code page and must be seen
        la      $t1, routine
        lui     $t9, 0x001F
        ori     $t9, $t9, 0x1000
        lw      $t2, 0($t1)
        lw      $t3, 4($t1)
        lw      $t4, 8($t1)
        sw      $t2, 0($t9)
        sw      $t3, 4($t9)
        sw      $t4, 8($t9)
        jalr    $t9
        nop
        addu    $v0, $v0, $v1
        li      $t3, 0x24030002              # addiu v1, zero, 2
        sw      $v0, -8($t9)                 # the page below: plain
        sw      $t3, 0($t9)
        jalr    $t9
        nop
        addu    $v0, $v0, $v1
        # the same for translated code: the far store patches the program's
        # last function, whose translation must not run again
        jal     patchme
        nop
        addu    $v0, $v0, $v1
        la      $t9, patchme + 16            # the page after the image: plain
        li      $t3, 0x24030004              # addiu v1, zero, 4
        sw      $v0, 0($t9)
        sw      $t3, -16($t9)
        jal     patchme
        nop
        addu    $v0, $v0, $v1
        # a function whose first word is another's delay slot: both run it
        jal     leaf2
        nop
        jal     slotfn
        nop
        # readers of the store PC and count amid a run of plain stores, each
        # store before them in its cache line waiting for a later one to
        # count it: a counter read, an I/O store, then a misaligned store
        # whose address error the handler takes (it resumes at 3f); then a
        # software interrupt taken right after another run of stores
        la      $t1, 3f
        sw      $t1, 0x17C($s0)
        .balign 16
        sw      $t1, 0x160($s0)
        lw      $t2, 0x1100($t0)             # counter 0: an I/O read
        sw      $t2, 0($sp)
        nop
        sw      $t1, 0x164($s0)
        sw      $zero, 0x1074($t0)           # I_MASK: an I/O store
        sw      $t2, 0x168($s0)
        sw      $t2, 0x17A($s0)              # misaligned: address error
        sw      $t1, 0x178($s0)              # not reached
3:      mfc0    $t3, $12
        ori     $t3, $t3, 0x0100             # software interrupt 0 unmasked
        mtc0    $t3, $12
        lw      $t7, 0x100($s0)              # the handler's count
        sw      $t1, 0x1E8($s0)
        sw      $t2, 0x1EC($s0)
        mfc0    $t6, $13
        ori     $t6, $t6, 0x0100             # raised
        mtc0    $t6, $13
4:      lw      $t8, 0x100($s0)
        beq     $t8, $t7, 4b                 # until the handler took it
        nop
        jal     mixed
        nop
        # a switch through a table on a page of its own, run, then run
        # again after the program stored another case into the word it reads
        li      $a0, 1
        jal     swfn
        nop
        sw      $a1, 0x1F0($s0)
        la      $t1, swtab
        la      $t2, sw_c3
        sw      $t2, 4($t1)
        li      $a0, 1
        jal     swfn
        nop
        sw      $a1, 0x1F4($s0)
        lw      $t2, 0x1100($t0)             # counter 0 after the misses
        sw      $v0, 0x12C($s0)
        sw      $t2, 0x130($s0)
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        sw      $v0, 0x110($s0)

mixed:  # loads of mixed widths off one base in one line, tested together:
        # each width's sign or zero extension, the same in the scratchpad
        # (each its own way), then a half misaligned with the base whose
        # address error the handler takes (it resumes at 5f)
        li      $t1, 0x8281F0E0
        sw      $t1, 0x190($s0)
        sw      $t1, 0x20($t0)
        la      $t2, 5f
        sw      $t2, 0x17C($s0)
        addiu   $t9, $s0, 0x191
        .balign 16
        lh      $t2, 0x192($s0)
        lbu     $t3, 0x190($s0)
        lb      $t4, 0x191($s0)
        lhu     $t6, 0x190($s0)
        addu    $v0, $v0, $t2
        addu    $v0, $v0, $t3
        addu    $v0, $v0, $t4
        addu    $v0, $v0, $t6
        lhu     $t2, 0x22($t0)
        lb      $t3, 0x20($t0)
        lw      $t4, 0x20($t0)
        lbu     $t6, 0x23($t0)
        addu    $v0, $v0, $t2
        addu    $v0, $v0, $t3
        addu    $v0, $v0, $t4
        addu    $v0, $v0, $t6
        lbu     $t2, 0($t9)
        lh      $t3, 2($t9)                  # misaligned: address error
        addu    $v0, $v0, $t3                # not reached
5:      addu    $v0, $v0, $t2
        jr      $ra
        nop

swfn:   # a1 = 10 + the case the table's word a0 (of four) picks, else 99
        sltiu   $t1, $a0, 4
        beq     $t1, $zero, 1f
        sll     $t1, $a0, 2
        lui     $t2, %hi(swtab)
        addiu   $t2, $t2, %lo(swtab)
        addu    $t1, $t1, $t2
        lw      $t1, 0($t1)
        nop
        jr      $t1
        nop
sw_c0:  jr      $ra
        li      $a1, 10
sw_c1:  jr      $ra
        li      $a1, 11
sw_c2:  jr      $ra
        li      $a1, 12
sw_c3:  jr      $ra
        li      $a1, 13
1:      jr      $ra
        li      $a1, 99

# a store with the cache isolated in tag test mode into the slot of its
# own line: that line's next words are fetched again, each pass
tagself:
        la      $a3, 9f
        li      $t1, 12
        .balign 16
9:      addiu   $t1, $t1, -1
        sw      $zero, 0x1000($a3)           # this line's own slot
        addu    $v0, $v0, $t1
        xor     $t2, $v0, $t1
        sll     $t2, $t2, 1
        bne     $t1, $zero, 9b
        addu    $v0, $v0, $t2
        jr      $ra
        nop

leaf:
        lw      $t1, 0x108($s0)
        lw      $t2, 0x1100($t0)
        sw      $t2, 0x114($s0)
        subu    $v0, $v0, $t1
        jr      $ra
        lhu     $t3, 0x104($s0)              # a load in the delay slot

shadowld:
        lw      $s2, 0x108($s0)
        jr      $ra
        nop

shad1:
        lw      $t6, 0x10C($s0)
        jr      $ra
        nop

shad2:
        addiu   $t1, $t1, 1
        lw      $t6, 0x10C($s0)
        jr      $ra
        nop

shad3:
        lw      $t6, 0x108($s0)
        jr      $ra
        nop

leaf2:
        addiu   $v0, $v0, 5
        jr      $ra
slotfn:                                      # starts in leaf2's delay slot
        addiu   $v0, $v0, 9
        jr      $ra
        nop

        .balign 16
        nop
        nop
hot:                                         # from mid-line across three lines
        addiu   $t1, $s1, 7
        sll     $t2, $t1, 3
        xor     $t3, $t2, $s1
        addu    $v0, $v0, $t3
        subu    $t4, $v0, $t1
        or      $t6, $t4, $t2
        srl     $t7, $t6, 2
        addu    $v0, $v0, $t7
        andi    $t8, $v0, 0xFF
        addu    $v0, $v0, $t8
        sltu    $t9, $t8, $t1
        addu    $v0, $v0, $t9
        jr      $ra
        addiu   $v0, $v0, 1

        .org    hot + 4096
evict:                                       # the cache lines of hot
        addu    $t1, $t1, $s1
        xor     $t2, $t2, $t1
        addu    $v0, $v0, $t2
        sll     $t3, $t1, 1
        subu    $v0, $v0, $t3
        or      $t4, $t3, $t2
        addu    $v0, $v0, $t4
        srl     $t6, $v0, 5
        addu    $v0, $v0, $t6
        jr      $ra
        nop

        .org    evict + 0x100
        .balign 16
        nop
        nop
        nop
hotld:                                       # the last word of a line
        lw      $t1, 0($t5)
        addiu   $t2, $s1, 3                  # a line start: the load pending
        lw      $t3, 4($t5)
        addu    $v0, $v0, $t2
        xor     $t4, $t2, $s1
        addu    $v0, $v0, $t1                # a line start in t3's window
        sw      $t4, 0x140($s0)
        lw      $t7, 8($t5)
        lbu     $t6, 1($t5)
        addu    $v0, $v0, $t3                # a line start: a byte load pending
        lhu     $t8, 0x140($s0)
        addu    $v0, $v0, $t6
        addu    $v0, $v0, $t7
        lw      $t7, 12($t5)                 # a line start
        lw      $t7, 0($t5)                  # the same register again
        addu    $v0, $v0, $t8
        lw      $t9, 0x1100($t0)             # counter 0 amid the run
        addu    $v0, $v0, $t7                # a line start: its load pending
        addu    $v0, $v0, $t9
        sw      $v0, 0x144($s0)
        lw      $t1, 4($t5)
        jr      $ra                          # a line start
        addu    $v0, $v0, $t1

        .balign 16
twold:                                       # two misses in one load's window
        lw      $t1, 0($t5)
        addiu   $t2, $s1, 1
        addiu   $t3, $s1, 2
        addiu   $t4, $s1, 3
        addu    $v0, $v0, $t2                # a line start: free cycles of t1 left
        xor     $t6, $t3, $t4
        addu    $v0, $v0, $t6
        sll     $t7, $t2, 2
        addu    $v0, $v0, $t7                # a line start: none left, but a miss
        addu    $v0, $v0, $t1                # before it took them all
        jr      $ra
        addu    $v0, $v0, $t3

        .org    hotld + 4096 - 12
        nop
        nop
        nop
evictld:                                     # the cache lines of hotld
        lw      $t1, 8($t5)
        addiu   $t2, $t1, 1                  # a line start: the load pending
        lw      $t7, 4($t5)
        sh      $t7, 0x148($s0)
        lhu     $t8, 0x148($s0)
        addu    $v0, $v0, $t7                # a line start: t8 pending
        addu    $v0, $v0, $t8
        lbu     $t6, 2($t5)
        addu    $v0, $v0, $t2
        lwl     $t9, 7($t5)                  # a line start in t6's window; not in a run
        addu    $v0, $v0, $t6                # a run from the lwl's window
        sll     $t3, $t2, 2
        xor     $t4, $t3, $s1
        addu    $v0, $v0, $t4                # a line start in that run
        subu    $t6, $v0, $t3
        addu    $v0, $v0, $t6
        addu    $v0, $v0, $t9
        jr      $ra                          # a line start
        addu    $v0, $v0, $t7

        .org    twold + 4096
twoev:                                       # the cache lines of twold
        addiu   $t1, $s1, 9
        sll     $t2, $t1, 1
        addu    $v0, $v0, $t2
        xor     $t3, $t2, $t1
        addu    $v0, $v0, $t3
        srl     $t4, $v0, 3
        addu    $v0, $v0, $t4
        or      $t6, $t4, $t1
        addu    $v0, $v0, $t6
        subu    $v0, $v0, $t1
        jr      $ra
        nop

        .align  4
data:
        .word   0x11111111, 0x22222222, 0x33333333, 0x44444444
routine:                                     # addiu v1, zero, 1; jr ra; nop
        .word   0x24030001, 0x03E00008, 0x00000000

        .balign 4096
swtab:                                       # swfn's cases: no code on its page
        .word   sw_c0, sw_c1, sw_c2, sw_c3

        .balign 4096
        .space  4096 - 16
patchme:                                     # the image's last words
        addiu   $v1, $zero, 3
        jr      $ra
        nop
        nop
