// A small sound-driver-like Z80 program, shared by the cross-face test and
// the benchmark: a block copy, then eight channel records walked through IX,
// each with a table look-up, two writes to the FM ports at 0x4000/0x4001, an
// OUT, and a subroutine that bumps a counter and reads a word table. No
// branch depends on the data, so every pass runs the same instructions.
#pragma once

#include <cstdint>

inline constexpr uint16_t Z80_SAMPLE_MAIN = 0x0006;  // start of each pass

inline constexpr uint8_t Z80_SAMPLE_PROGRAM[] = {
    0xF3,                    // 0000 DI
    0x31, 0x00, 0x20,        // 0001 LD SP,2000h
    0xED, 0x56,              // 0004 IM 1
    0x21, 0x00, 0x10,        // 0006 main: LD HL,1000h
    0x11, 0x00, 0x18,        // 0009 LD DE,1800h
    0x01, 0x10, 0x00,        // 000C LD BC,0010h
    0xED, 0xB0,              // 000F LDIR
    0xDD, 0x21, 0x00, 0x11,  // 0011 LD IX,1100h
    0x06, 0x08,              // 0015 LD B,8
    0xDD, 0x7E, 0x00,        // 0017 loop: LD A,(IX+0)
    0xDD, 0x86, 0x01,        // 001A ADD A,(IX+1)
    0xDD, 0x77, 0x00,        // 001D LD (IX+0),A
    0x5F,                    // 0020 LD E,A
    0x16, 0x00,              // 0021 LD D,0
    0x21, 0x00, 0x12,        // 0023 LD HL,1200h
    0x19,                    // 0026 ADD HL,DE
    0x7E,                    // 0027 LD A,(HL)
    0x32, 0x00, 0x40,        // 0028 LD (4000h),A
    0x79,                    // 002B LD A,C
    0x32, 0x01, 0x40,        // 002C LD (4001h),A
    0xD3, 0x7F,              // 002F OUT (7Fh),A
    0x0C,                    // 0031 INC C
    0xC5,                    // 0032 PUSH BC
    0xCD, 0x40, 0x00,        // 0033 CALL sub
    0xC1,                    // 0036 POP BC
    0x11, 0x03, 0x00,        // 0037 LD DE,3
    0xDD, 0x19,              // 003A ADD IX,DE
    0x10, 0xD9,              // 003C DJNZ loop
    0x18, 0xC6,              // 003E JR main
    0x3A, 0x00, 0x13,        // 0040 sub: LD A,(1300h)
    0x3C,                    // 0043 INC A
    0x32, 0x00, 0x13,        // 0044 LD (1300h),A
    0xE6, 0x0F,              // 0047 AND 0Fh
    0x07,                    // 0049 RLCA
    0x6F,                    // 004A LD L,A
    0x26, 0x13,              // 004B LD H,13h
    0x5E,                    // 004D LD E,(HL)
    0x23,                    // 004E INC HL
    0x56,                    // 004F LD D,(HL)
    0xEB,                    // 0050 EX DE,HL
    0xCB, 0x3C,              // 0051 SRL H
    0xCB, 0x1D,              // 0053 RR L
    0x22, 0x02, 0x13,        // 0055 LD (1302h),HL
    0xC9,                    // 0058 RET
};

// Loads the program at 0 and fills its tables (0x1000-0x13FF) with a fixed
// pattern.
inline void z80_sample_load(uint8_t* mem) {
  for (uint32_t a = 0x1000; a < 0x1400; ++a) mem[a] = uint8_t(a * 7 + (a >> 8) * 13);
  for (uint32_t i = 0; i < sizeof Z80_SAMPLE_PROGRAM; ++i) mem[i] = Z80_SAMPLE_PROGRAM[i];
}
