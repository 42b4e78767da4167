| Loads the Z80 program into Z80 RAM through the bus request, lets the Z80
| run, then takes the bus again and checks what the Z80 copied from the
| cartridge through its bank window. Results in work RAM:
|   0xFF0000.l  0x600DD0E5 when the checks ran
|   0xFF0006.w  bytes that differ from the cartridge's (0 expected)
|   0xFF0008.b  the Z80's sum of the 16 bytes
|   0xFF0009.b  the Z80's done marker (0x5A)
| and the Z80 itself writes 0xA5 to 0xFF0100.
    .include "cart.inc"
    cart_header entry=start, title="QVLPC MACHINE Z80 BUS"

start:
    move.w  #0x2700, sr
    lea     0xFF0000, a0
    load_z80 z80_program, z80_program_end
    move.l  #30000, d0                 | about four frames
3:  subq.l  #1, d0
    bne.s   3b
    move.w  #0x100, 0xA11100
4:  btst    #0, 0xA11100
    bne.s   4b
    lea     0xA01000, a2
    lea     bank_data, a1
    moveq   #15, d0
    moveq   #0, d1
5:  move.b  (a1)+, d2
    cmp.b   (a2)+, d2
    beq.s   6f
    addq.w  #1, d1
6:  dbra    d0, 5b
    move.w  d1, 6(a0)
    move.b  0xA01010, 8(a0)
    move.b  0xA01011, 9(a0)
    move.w  #0, 0xA11100               | give the bus back
    move.l  #0x600DD0E5, (a0)
7:  bra.s   7b

z80_program:
    .incbin "machine_z80_bus_z80.bin"
z80_program_end:
    .even

    .org 0x8000
bank_data:
    .byte 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88
    .byte 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01
