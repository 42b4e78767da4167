| A fixed 68000 workload for the engine benchmark: the kind of inner loops
| a game runs (table walks with moves and arithmetic, indexed work-RAM
| updates, bit tests and sets, a subroutine call, register saves with
| MOVEM, a multiply and a divide), looping forever. Linked at address 0.
    .text
    .long   0x00FFFE00              | initial supervisor stack
    .long   start                   | reset PC
    .org    0x100
start:
    move.w  #0x2700, sr
    lea     0xFF0000, a5            | work area
    moveq   #0, d1
    moveq   #0, d2
outer:
    lea     table(pc), a0
    lea     0x1000(a5), a1
    moveq   #63, d7
walk:
    move.l  (a0)+, d0
    add.l   d0, d1
    move.w  d0, (a1)+
    eor.w   d1, d0
    lsl.l   #3, d0
    btst    #4, d1
    beq.s   1f
    bset    d7, d2
1:  sub.l   d0, d2
    dbra    d7, walk

    moveq   #31, d6
counters:
    move.w  d6, d5
    andi.w  #15, d5
    move.b  0(a5,d5.w), d4
    addq.b  #1, d4
    move.b  d4, 0(a5,d5.w)
    move.w  4(a5), d3
    cmp.w   d3, d6
    bgt.s   2f
    sub.w   d6, d3
    move.w  d3, 4(a5)
2:  tst.w   d3
    bne.s   3f
    addq.w  #7, 4(a5)
3:  dbra    d6, counters

    movem.l d0-d7/a0-a4, -(sp)
    bsr.s   mix
    movem.l (sp)+, d0-d7/a0-a4
    move.w  d1, d0
    mulu.w  #1234, d0
    ori.l   #0x10000, d0
    divu.w  #77, d0
    move.l  d0, 8(a5)
    addq.l  #1, 12(a5)              | pass counter
    bra     outer

mix:
    move.l  8(a5), d0
    swap    d0
    not.l   d0
    ror.w   #4, d0
    and.l   d1, d0
    or.l    d0, 16(a5)
    rts

table:
    .long   0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978
    .long   0x87654321, 0x0FEDCBA9, 0x11223344, 0x55667788
    .rept   14
    .long   0x01020304, 0xA0B0C0D0, 0x7F7F0001, 0x80000000
    .endr
