| Reads the pad in both TH phases, over and over:
|   0xFF0000.b  port A with TH high
|   0xFF0001.b  port A with TH low
|   0xFF0002.w  reads so far
    .include "cart.inc"
    cart_header entry=start, title="QVLPC MACHINE PAD"

start:
    move.w  #0x2700, sr
    lea     0xFF0000, a0
    move.b  #0x40, 0xA10009            | port A control: TH is an output
1:  move.b  #0x40, 0xA10003            | TH high
    nop
    nop
    move.b  0xA10003, d0
    move.b  #0x00, 0xA10003            | TH low
    nop
    nop
    move.b  0xA10003, d1
    move.b  d0, (a0)
    move.b  d1, 1(a0)
    addq.w  #1, 2(a0)
    bra.s   1b
