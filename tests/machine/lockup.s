| Counts in work RAM until Start is pressed, then reads 0x800000, which
| locks the machine up.
|   0xFF0000.l  0x600DF00D once running
|   0xFF0004.l  loop count
    .include "cart.inc"
    cart_header entry=start, title="QVLPC MACHINE LOCKUP"

start:
    move.w  #0x2700, sr
    lea     0xFF0000, a0
    move.l  #0x600DF00D, (a0)
    move.b  #0x40, 0xA10009            | TH an output, written low: A and Start
    move.b  #0x00, 0xA10003
1:  addq.l  #1, 4(a0)
    move.b  0xA10003, d0
    btst    #5, d0                     | Start, active low
    bne.s   1b
    move.b  0x800000, d0
    bra.s   1b
