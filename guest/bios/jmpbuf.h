/* The register buffer setjmp fills and longjmp reloads: ra, sp, fp, s0-s7,
   gp, a word each. The kernel's custom exception exit (HookEntryInt) takes
   a buffer of the same layout, so both load it through one macro. For
   assembly only. */
        .macro  JMPBUF_SAVE buf
        sw      $ra, 0(\buf)
        sw      $sp, 4(\buf)
        sw      $fp, 8(\buf)
        sw      $s0, 12(\buf)
        sw      $s1, 16(\buf)
        sw      $s2, 20(\buf)
        sw      $s3, 24(\buf)
        sw      $s4, 28(\buf)
        sw      $s5, 32(\buf)
        sw      $s6, 36(\buf)
        sw      $s7, 40(\buf)
        sw      $gp, 44(\buf)
        .endm

        .macro  JMPBUF_LOAD buf
        lw      $ra, 0(\buf)
        lw      $sp, 4(\buf)
        lw      $fp, 8(\buf)
        lw      $s0, 12(\buf)
        lw      $s1, 16(\buf)
        lw      $s2, 20(\buf)
        lw      $s3, 24(\buf)
        lw      $s4, 28(\buf)
        lw      $s5, 32(\buf)
        lw      $s6, 36(\buf)
        lw      $s7, 40(\buf)
        lw      $gp, 44(\buf)
        .endm
