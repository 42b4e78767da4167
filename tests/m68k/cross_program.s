| Workload for the cross-face test: loops over moves, arithmetic, shifts,
| bit operations, indexed addressing, MOVEM, a call, a multiply and divide,
| with interrupts unmasked; the level-6 handler counts into work RAM.
    .text
    .long   0x00FFFE00              | initial supervisor stack
    .long   start                   | reset PC
    .org    0x78
    .long   vint                    | level 6 autovector
    .org    0x100
start:
    lea     0xFF0000, a5
    move.w  #0x2000, sr
    moveq   #0, d1
    moveq   #1, d2
loop:
    lea     data(pc), a0
    moveq   #15, d7
1:  move.l  (a0)+, d0
    add.l   d0, d1
    roxl.l  #3, d1
    eor.w   d1, d2
    asr.w   d7, d2
    btst    d7, d1
    sne     d3
    move.b  d3, 0x20(a5,d7.w)
    bchg    #3, 0x40(a5,d7.w)
    abcd    d3, d4
    dbra    d7, 1b
    movem.l d0-d4/a0, -(sp)
    bsr.s   work
    movem.l (sp)+, d0-d4/a0
    move.w  d1, d0
    muls.w  #-1234, d0
    ori.w   #1, d2
    divs.w  d2, d0
    move.l  d0, 8(a5)
    addq.l  #1, 12(a5)
    bra.s   loop
work:
    move.l  8(a5), d0
    swap    d0
    neg.l   d0
    subx.l  d1, d0
    and.l   d0, 16(a5)
    rts
vint:
    addq.w  #1, 4(a5)
    rte
data:
    .long   0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978
    .long   0x87654321, 0x0FEDCBA9, 0x11223344, 0x55667788
    .long   0x01020304, 0xA0B0C0D0, 0x7F7F0001, 0x80000000
    .long   0xFFFFFFFF, 0x00000001, 0x00008000, 0x7FFFFFFF
