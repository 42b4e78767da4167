// What the machine relies on from the two Z80 engine faces: interrupt
// acceptance (the MAME face's level-sensitive line and acknowledge, the
// DrZ80 face's request byte), the end of a slice from inside a callback, the
// DrZ80 face's split between its 8 KB direct area and the callbacks, the
// state after the machine's DrZ80 reset steps, and one program giving the
// same result on both faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/z80/z80_engines.h"
#include "tests/z80/z80_flat_bus.h"
#include "tests/z80/z80_sample_program.h"

namespace {

constexpr uint8_t NOP = 0x00, HALT = 0x76, EI = 0xFB, DI = 0xF3;

void put(uint16_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) flat_mem[at++] = b;
}
uint16_t word_at(const uint8_t* mem, uint16_t a) {
  return uint16_t(mem[a] | mem[uint16_t(a + 1)] << 8);
}

// ---------------------------------------------------------------------------
// MAME face.

int ack_calls;
int32_t ack_line;
uint8_t ack_data;
bool ack_withdraws;

int32_t test_ack(int32_t line) {
  ++ack_calls;
  ack_line = line;
  if (ack_withdraws) mamez80_set_irq_line(0, 0);  // as the machine's acknowledge does
  return ack_data;
}

class MameFace : public ::testing::Test {
 protected:
  void SetUp() override {
    flat_bus_clear();
    mamez80_reset(nullptr);
    mamez80_set_ack_callback(test_ack);
    ack_calls = 0;
    ack_line = -1;
    ack_data = 0xFF;
    ack_withdraws = true;
  }
  static void start(uint16_t pc, uint16_t sp, bool iff, uint32_t im) {
    mamez80_write_register(MAMEZ80_PC, pc);
    mamez80_write_register(MAMEZ80_SP, sp);
    mamez80_write_register(MAMEZ80_IFF1, iff);
    mamez80_write_register(MAMEZ80_IFF2, iff);
    mamez80_write_register(MAMEZ80_IM, im);
  }
  static uint32_t reg(MameZ80Register r) { return mamez80_read_register(r); }
};

TEST_F(MameFace, LineAssertedWithIff1SetIsAcceptedInsideTheCall) {
  start(0x1234, 0x8000, true, 1);
  put(0x0038, {NOP});
  mamez80_set_irq_line(0, 1);
  EXPECT_EQ(reg(MAMEZ80_PC), 0x38u);
  EXPECT_EQ(reg(MAMEZ80_SP), 0x7FFEu);
  EXPECT_EQ(word_at(flat_mem, 0x7FFE), 0x1234);
  EXPECT_EQ(ack_calls, 1);
  EXPECT_EQ(ack_line, 0);
  EXPECT_EQ(reg(MAMEZ80_IFF1), 0u);
  EXPECT_EQ(reg(MAMEZ80_IFF2), 0u);
  EXPECT_EQ(reg(MAMEZ80_IRQ_STATE), 0u);  // withdrawn from inside the acknowledge
  // The acceptance's 13 T-states are charged to the next run, then the NOP.
  EXPECT_EQ(mamez80_run(13 + 4), 13 + 4);
  EXPECT_EQ(reg(MAMEZ80_PC), 0x39u);
}

TEST_F(MameFace, AcceptanceLeavesInterruptsDisabled) {
  ack_withdraws = false;
  start(0x1000, 0x8000, true, 1);
  put(0x0038, {NOP, NOP, NOP, NOP});
  mamez80_set_irq_line(0, 1);
  ASSERT_EQ(ack_calls, 1);
  mamez80_set_irq_line(0, 0);
  mamez80_set_irq_line(0, 1);   // asserted again, still masked
  mamez80_run(13 + 16);  // the acceptance, then four NOPs
  EXPECT_EQ(ack_calls, 1);
  EXPECT_EQ(reg(MAMEZ80_PC), 0x3Cu);
}

TEST_F(MameFace, LineAssertedWithIff1ClearWaitsForEiAndOneMoreInstruction) {
  start(0x0100, 0x8000, false, 1);
  put(0x0100, {NOP, EI, NOP, NOP, NOP});
  put(0x0038, {HALT});
  mamez80_set_irq_line(0, 1);
  EXPECT_EQ(ack_calls, 0);
  EXPECT_EQ(reg(MAMEZ80_PC), 0x100u);
  mamez80_run(200);
  EXPECT_EQ(ack_calls, 1);
  // NOP, EI, the NOP after EI, then the interrupt: return address 0x103.
  EXPECT_EQ(word_at(flat_mem, 0x7FFE), 0x103);
  EXPECT_EQ(reg(MAMEZ80_PC), 0x39u);  // past the handler's HALT
  EXPECT_EQ(reg(MAMEZ80_HALT), 1u);
}

TEST_F(MameFace, LevelSensitiveLineIsTakenAgainAfterTheHandlerEnablesInterrupts) {
  ack_withdraws = false;  // the line stays asserted
  start(0x0100, 0x8000, true, 1);
  put(0x0100, {NOP, NOP});
  put(0x0038, {EI, 0xED, 0x4D});  // EI; RETI
  mamez80_set_irq_line(0, 1);
  EXPECT_EQ(ack_calls, 1);
  mamez80_run(4 + 14);  // EI, then RETI; the line is still asserted
  mamez80_run(1);
  EXPECT_EQ(ack_calls, 2);
  EXPECT_EQ(reg(MAMEZ80_PC), 0x38u);
}

struct ModeCase {
  uint32_t im;
  uint8_t data;
  uint16_t expected_pc;
  int32_t tstates;
};

TEST_F(MameFace, InterruptModes) {
  const ModeCase cases[] = {
      {0, 0xFF, 0x0038, 13},  // RST 38h on the bus
      {0, 0xD7, 0x0010, 13},  // RST 10h
      {1, 0x00, 0x0038, 13},  // the data byte does not matter
      {2, 0x20, 0x5678, 19},  // word at I * 256 + data
  };
  for (const ModeCase& c : cases) {
    SetUp();
    ack_data = c.data;
    start(0x0200, 0x8000, true, c.im);
    mamez80_write_register(MAMEZ80_I, 0x40);
    put(0x4020, {0x78, 0x56});
    mamez80_set_irq_line(0, 1);
    EXPECT_EQ(reg(MAMEZ80_PC), c.expected_pc) << "IM " << c.im;
    EXPECT_EQ(word_at(flat_mem, 0x7FFE), 0x200) << "IM " << c.im;
    EXPECT_EQ(mamez80_run(0), c.tstates) << "IM " << c.im;  // owed T-states, nothing run
  }
}

TEST_F(MameFace, InterruptLeavesHalt) {
  start(0x0300, 0x8000, true, 1);
  put(0x0300, {HALT});
  EXPECT_EQ(mamez80_run(100), 100);  // the HALT, then no-operations to the end
  EXPECT_EQ(reg(MAMEZ80_HALT), 1u);
  EXPECT_EQ(reg(MAMEZ80_PC), 0x301u);
  mamez80_set_irq_line(0, 1);
  EXPECT_EQ(reg(MAMEZ80_HALT), 0u);
  EXPECT_EQ(reg(MAMEZ80_PC), 0x38u);
  EXPECT_EQ(word_at(flat_mem, 0x7FFE), 0x301);
}

TEST_F(MameFace, NmiLineTakesTheNmiAndRetnRestoresIff1) {
  start(0x0400, 0x8000, true, 1);
  put(0x0400, {NOP, NOP});
  put(0x0066, {0xED, 0x45});  // RETN
  mamez80_write_register(MAMEZ80_NMI_STATE, 1);
  EXPECT_EQ(mamez80_run(1), 11);  // taken at the run's first boundary
  EXPECT_EQ(reg(MAMEZ80_PC), 0x66u);
  EXPECT_EQ(reg(MAMEZ80_IFF1), 0u);
  EXPECT_EQ(reg(MAMEZ80_IFF2), 1u);
  EXPECT_EQ(mamez80_run(1), 14);
  EXPECT_EQ(reg(MAMEZ80_PC), 0x400u);
  EXPECT_EQ(reg(MAMEZ80_IFF1), 1u);
}

TEST_F(MameFace, RegistersByNumber) {
  const uint32_t values[] = {0,      0x1234, 0x2345, 0x3456, 0x4567, 0x5678, 0x6789, 0x789A,
                             0x89AB, 0x9ABC, 0xABCD, 0xBCDE, 0xCDEF, 0xD5,   0x42,   2};
  for (int r = MAMEZ80_PC; r <= MAMEZ80_IM; ++r) mamez80_write_register(r, values[r]);
  for (int r = MAMEZ80_PC; r <= MAMEZ80_IM; ++r) EXPECT_EQ(mamez80_read_register(r), values[r]) << r;
  for (int r = MAMEZ80_DC0; r <= MAMEZ80_DC3; ++r) EXPECT_EQ(mamez80_read_register(r), 0u) << r;
}

// LD (3000h),A; INC A; JR loop: 13 + 4 + 12 T-states a pass.
void put_counting_loop(uint16_t at) {
  put(at, {0x32, 0x00, 0x30, 0x3C, 0x18, 0xFA});
}

void end_slice_on_third_write(uint16_t address, uint8_t value) {
  if (address == 0x3000 && value == 3) mamez80_end_slice();
}

TEST_F(MameFace, EndSliceInsideACallbackStopsAfterThatInstruction) {
  start(0x0500, 0x8000, false, 1);
  put_counting_loop(0x0500);
  flat_write_hook = end_slice_on_third_write;
  EXPECT_EQ(mamez80_run(10000), 3 * 29 + 13);
  EXPECT_EQ(reg(MAMEZ80_PC), 0x503u);
  // Harmless outside a run: the next run goes its full length.
  flat_write_hook = nullptr;
  mamez80_end_slice();
  EXPECT_EQ(mamez80_run(16 + 29), 16 + 29);  // INC A, JR, then a whole pass
}

// ---------------------------------------------------------------------------
// DrZ80 face.

int drz_acks;
void count_ack() { ++drz_acks; }

class Drz80Face : public ::testing::Test {
 protected:
  DrZ80Context ctx{};
  void SetUp() override {
    flat_bus_clear();
    flat_drz80_setup(ctx);
    ctx.irq_ack_callback = count_ack;
    drz_acks = 0;
  }
  void start(uint16_t pc, uint16_t sp, bool iff, uint8_t im) {
    flat_drz80_set_pc_sp(ctx, pc, sp);
    ctx.iff = iff ? 3 : 0;
    ctx.im = im;
  }
  uint16_t pc() const { return flat_drz80_pc(ctx); }
};

TEST_F(Drz80Face, RequestWithIff1SetIsTakenAtEntryWithoutAckOrCycles) {
  start(0x0100, 0x1800, true, 1);
  put(0x0038, {NOP});
  ctx.irq_pending = 1;
  ctx.irq_vector = 0xFF;
  EXPECT_EQ(drz80_run(&ctx, 1), 4);  // only the NOP at 0x38
  EXPECT_EQ(pc(), 0x39);
  EXPECT_EQ(word_at(flat_mem, 0x17FE), 0x100);
  EXPECT_EQ(ctx.irq_pending, 0);
  EXPECT_EQ(ctx.iff, 0);
  EXPECT_EQ(drz_acks, 0);
}

TEST_F(Drz80Face, RequestWithIff1ClearWaitsForEiAndOneMoreInstruction) {
  start(0x0100, 0x1800, false, 1);
  put(0x0100, {NOP, EI, NOP, NOP, NOP});
  put(0x0038, {HALT});
  ctx.irq_pending = 1;
  drz80_run(&ctx, 4);
  EXPECT_EQ(pc(), 0x101);
  EXPECT_EQ(ctx.irq_pending, 1);
  drz80_run(&ctx, 100);
  EXPECT_EQ(word_at(flat_mem, 0x17FE), 0x103);
  EXPECT_EQ(ctx.irq_pending, 0);
  EXPECT_EQ(pc(), 0x39);
  EXPECT_EQ(ctx.iff, 4);  // IFFs clear, halted in the handler
}

DrZ80Context* request_target;
void raise_request_on_write(uint16_t address, uint8_t) {
  if (address == 0x3000) request_target->irq_pending = 1;
}

TEST_F(Drz80Face, RequestIsNotLookedAtInsideARunWithoutEi) {
  start(0x0500, 0x1800, true, 1);
  put_counting_loop(0x0500);
  request_target = &ctx;
  flat_write_hook = raise_request_on_write;
  drz80_run(&ctx, 29 * 4);
  EXPECT_EQ(pc(), 0x500);  // four whole passes, no interrupt
  EXPECT_EQ(ctx.irq_pending, 1);
  flat_write_hook = nullptr;
  drz80_run(&ctx, 1);      // the next run's start takes it
  EXPECT_EQ(ctx.irq_pending, 0);
  EXPECT_EQ(word_at(flat_mem, 0x17FE), 0x500);
}

TEST_F(Drz80Face, InterruptModes) {
  struct {
    uint8_t im;
    uint16_t expected_pc;
  } const cases[] = {{0, 0x38}, {1, 0x38}, {2, 0x5678}};
  for (const auto& c : cases) {
    SetUp();
    start(0x0200, 0x1800, true, c.im);
    ctx.reg_i = 0x10u << 24;
    put(0x1020, {0x78, 0x56});
    ctx.irq_pending = 1;
    ctx.irq_vector = 0x20;
    EXPECT_EQ(drz80_run(&ctx, 0), 0);
    EXPECT_EQ(pc(), c.expected_pc) << "IM " << int(c.im);
    EXPECT_EQ(word_at(flat_mem, 0x17FE), 0x200) << "IM " << int(c.im);
  }
}

TEST_F(Drz80Face, InterruptLeavesHalt) {
  start(0x0300, 0x1800, true, 1);
  put(0x0300, {HALT});
  EXPECT_EQ(drz80_run(&ctx, 100), 100);
  EXPECT_EQ(ctx.iff, 3 | 4);
  EXPECT_EQ(pc(), 0x301);
  ctx.irq_pending = 1;
  drz80_run(&ctx, 0);
  EXPECT_EQ(ctx.iff, 0);
  EXPECT_EQ(pc(), 0x38);
  EXPECT_EQ(word_at(flat_mem, 0x17FE), 0x301);
}

TEST_F(Drz80Face, EndSliceInsideACallbackStopsAfterThatInstruction) {
  start(0x0500, 0x1800, false, 1);
  put_counting_loop(0x0500);
  flat_write_hook = [](uint16_t address, uint8_t value) {
    if (address == 0x3000 && value == 3) drz80_end_slice();
  };
  EXPECT_EQ(drz80_run(&ctx, 10000), 3 * 29 + 13);
  EXPECT_EQ(pc(), 0x503);
  flat_write_hook = nullptr;
  drz80_end_slice();
  EXPECT_EQ(drz80_run(&ctx, 16 + 29), 16 + 29);
}

// The context is the truth between runs: a state load or the machine may
// write any register field, and the next run must start from it. A run of
// 0 T-states runs nothing, so each field must come back as it was written.
TEST_F(Drz80Face, FieldsWrittenBetweenRunsAreWhatTheNextRunStartsFrom) {
  start(0x0100, 0x1800, false, 1);
  put(0x0100, {NOP});
  drz80_run(&ctx, 4);
  struct Field {
    const char* name;
    uint32_t DrZ80Context::*field;
    uint32_t value;
  };
  const Field fields[] = {
      {"A", &DrZ80Context::reg_a, 0x5Au << 24},        {"F", &DrZ80Context::reg_f, 0xFF},
      {"BC", &DrZ80Context::reg_bc, 0x1234u << 16},    {"DE", &DrZ80Context::reg_de, 0x2345u << 16},
      {"HL", &DrZ80Context::reg_hl, 0x3456u << 16},    {"IX", &DrZ80Context::reg_ix, 0x4567u << 16},
      {"IY", &DrZ80Context::reg_iy, 0x5678u << 16},    {"I", &DrZ80Context::reg_i, 0x9Au << 24},
      {"A'", &DrZ80Context::reg_a_alt, 0xA5u << 24},   {"F'", &DrZ80Context::reg_f_alt, 0x81},
      {"BC'", &DrZ80Context::reg_bc_alt, 0x6789u << 16}, {"DE'", &DrZ80Context::reg_de_alt, 0x789Au << 16},
      {"HL'", &DrZ80Context::reg_hl_alt, 0x89ABu << 16}, {"R", &DrZ80Context::reg_r, 0x85u << 24},
      {"MEMPTR", &DrZ80Context::memptr, 0xBCDE},       {"q", &DrZ80Context::q, 0x28},
  };
  for (const Field& f : fields) {
    ctx.*f.field = f.value;
    EXPECT_EQ(drz80_run(&ctx, 0), 0) << f.name;
    EXPECT_EQ(ctx.*f.field, f.value) << f.name;
  }
  // PC and SP are host addresses; IFF and IM are bytes.
  ctx.pc = ctx.pc_base + 0x0ABC;
  drz80_run(&ctx, 0);
  EXPECT_EQ(flat_drz80_pc(ctx), 0x0ABC);
  ctx.sp = ctx.sp_base + 0x1BCD;
  drz80_run(&ctx, 0);
  EXPECT_EQ(flat_drz80_sp(ctx), 0x1BCD);
  ctx.iff = 2;
  drz80_run(&ctx, 0);
  EXPECT_EQ(ctx.iff, 2);
  ctx.im = 2;
  drz80_run(&ctx, 0);
  EXPECT_EQ(ctx.im, 2);
}

// The direct area is an 8 KB buffer of its own (allocated to size, so the
// sanitizer sees any access past either end); the callbacks reach flat_mem.
class Drz80Bounds : public Drz80Face {
 protected:
  std::unique_ptr<uint8_t[]> ram{new uint8_t[0x2000]()};
  void SetUp() override {
    Drz80Face::SetUp();
    ctx.pc_base = ctx.sp_base = reinterpret_cast<uintptr_t>(ram.get());
  }
  void place(uint16_t pc, uint16_t sp) {
    ctx.pc = ctx.pc_base + pc;
    ctx.sp = ctx.sp_base + sp;
  }
  void code(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[at++] = b;
  }
};

TEST_F(Drz80Bounds, SixteenBitAccessAt1FFFIsTwoByteAccesses) {
  code(0x0000, {0x21, 0xAA, 0xBB,   // LD HL,BBAAh
                0x22, 0xFF, 0x1F,   // LD (1FFFh),HL
                0x3E, 0x00,         // LD A,0
                0x32, 0x00, 0x20,   // LD (2000h),A
                0xED, 0x5B, 0xFF, 0x1F});  // LD DE,(1FFFh)
  place(0, 0x1000);
  drz80_run(&ctx, 10 + 16);
  EXPECT_EQ(ram[0x1FFF], 0xAA);
  EXPECT_EQ(flat_mem[0x2000], 0xBB);
  EXPECT_EQ(flat_writes, std::vector<uint16_t>{0x2000});
  flat_mem[0x2000] = 0xCC;
  flat_writes.clear();
  drz80_run(&ctx, 7 + 13);  // the 0 goes through the callback too
  EXPECT_EQ(flat_writes, std::vector<uint16_t>{0x2000});
  flat_mem[0x2000] = 0xCC;
  drz80_run(&ctx, 20);
  EXPECT_EQ(ctx.reg_de >> 16, 0xCCAAu);
  EXPECT_EQ(flat_callback_reads, std::vector<uint16_t>{0x2000});
}

// The face keeps the direct area's address for a whole run; every run
// takes it anew from the context, so a context moved onto another area
// reads and writes that area from the next run on.
TEST_F(Drz80Bounds, EachRunTakesTheDirectAreaFromTheContext) {
  std::unique_ptr<uint8_t[]> other{new uint8_t[0x2000]()};
  const std::initializer_list<uint8_t> program = {0x3A, 0x00, 0x10,   // LD A,(1000h)
                                                  0x32, 0x01, 0x10};  // LD (1001h),A
  code(0x0000, program);
  std::copy(program.begin(), program.end(), other.get());
  ram[0x1000] = 0x11;
  other[0x1000] = 0x22;
  place(0, 0x1800);
  drz80_run(&ctx, 13 + 13);
  EXPECT_EQ(ctx.reg_a >> 24, 0x11u);
  EXPECT_EQ(ram[0x1001], 0x11);

  ctx.pc_base = ctx.sp_base = reinterpret_cast<uintptr_t>(other.get());
  place(0, 0x1800);
  drz80_run(&ctx, 13 + 13);
  EXPECT_EQ(ctx.reg_a >> 24, 0x22u);
  EXPECT_EQ(other[0x1001], 0x22);
  EXPECT_EQ(ram[0x1001], 0x11);
  EXPECT_TRUE(flat_writes.empty());
  EXPECT_TRUE(flat_callback_reads.empty());
}

TEST_F(Drz80Bounds, StackAndCodeBeyondTheBufferGoThroughTheCallbacks) {
  // The first push after the reset steps (SP 0x2000) lands at 0x1FFF/0x1FFE.
  code(0x0000, {0x21, 0x34, 0x12,   // LD HL,1234h
                0xE5,               // PUSH HL
                0x31, 0x01, 0x00,   // LD SP,0001h
                0xE5,               // PUSH HL: 0x0000 direct, 0xFFFF by callback
                0xC3, 0x00, 0x80}); // JP 8000h
  put(0x8000, {0x3E, 0x5A,          // LD A,5Ah (fetched through read8)
               0xC3, 0xFF, 0x1F});  // JP 1FFFh
  place(0, 0x2000);
  drz80_run(&ctx, 10 + 11);
  EXPECT_EQ(ram[0x1FFF], 0x12);
  EXPECT_EQ(ram[0x1FFE], 0x34);
  EXPECT_TRUE(flat_writes.empty());
  drz80_run(&ctx, 10 + 11);
  EXPECT_EQ(ram[0x0000], 0x12);
  EXPECT_EQ(flat_mem[0xFFFF], 0x34);
  EXPECT_EQ(flat_writes, std::vector<uint16_t>{0xFFFF});
  code(0x1FFF, {0x06});             // LD B,n with n at 0x2000 (callback)
  flat_mem[0x2000] = 0x99;
  drz80_run(&ctx, 10 + 7 + 10 + 7);
  EXPECT_EQ(ctx.reg_a >> 24, 0x5Au);
  EXPECT_EQ(ctx.reg_bc >> 24, 0x99u);
  EXPECT_EQ(flat_drz80_pc(ctx), 0x2001);
  std::vector<uint16_t> reads = flat_callback_reads;
  EXPECT_EQ(reads, (std::vector<uint16_t>{0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x2000}));
}

// Instructions near the end of the area: every byte below 0x2000 is read
// directly and every byte from 0x2000 on through read8, whatever the
// instruction's length and however many prefixes it carries.
TEST_F(Drz80Bounds, InstructionsEndingAtOrPastTheAreasEnd) {
  struct Case {
    const char* what;
    uint16_t at;
    std::vector<uint8_t> inside;   // from `at` up to 0x1FFF
    std::vector<uint8_t> outside;  // from 0x2000, through the callback
    int32_t tstates;
    uint32_t DrZ80Context::*reg;
    uint32_t expected;             // the pair in bits 16-31
    std::vector<uint16_t> reads;   // callback reads
  };
  const Case cases[] = {
      {"LD IX,5678h from 0x1FFC, wholly inside", 0x1FFC, {0xDD, 0x21, 0x78, 0x56}, {}, 14,
       &DrZ80Context::reg_ix, 0x5678, {}},
      {"LD DE,5678h from 0x1FFD, wholly inside", 0x1FFD, {0x11, 0x78, 0x56}, {}, 10,
       &DrZ80Context::reg_de, 0x5678, {}},
      {"LD IX,5678h from 0x1FFD, last byte outside", 0x1FFD, {0xDD, 0x21, 0x78}, {0x56}, 14,
       &DrZ80Context::reg_ix, 0x5678, {0x2000}},
      {"FD FD DD 21: prefixes carry the operand past the end", 0x1FFB, {0xFD, 0xFD, 0xDD, 0x21, 0xCD},
       {0xAB}, 22, &DrZ80Context::reg_ix, 0xABCD, {0x2000}},
      {"DD ED 5B nn: LD DE,(1000h) behind a prefix, five bytes", 0x1FFC, {0xDD, 0xED, 0x5B, 0x00},
       {0x10}, 24, &DrZ80Context::reg_de, 0x1234, {0x2000}},
  };
  for (const Case& c : cases) {
    SetUp();
    std::copy(c.inside.begin(), c.inside.end(), ram.get() + c.at);
    std::copy(c.outside.begin(), c.outside.end(), flat_mem + 0x2000);
    ram[0x1000] = 0x34;
    ram[0x1001] = 0x12;
    place(c.at, 0x1800);
    EXPECT_EQ(drz80_run(&ctx, c.tstates), c.tstates) << c.what;
    EXPECT_EQ(ctx.*c.reg >> 16, c.expected) << c.what;
    EXPECT_EQ(flat_callback_reads, c.reads) << c.what;
    EXPECT_EQ(flat_drz80_pc(ctx), 0x2000 + c.outside.size()) << c.what;
    EXPECT_TRUE(flat_writes.empty()) << c.what;
  }
}

// The machine's DrZ80 reset: every field before the callbacks zeroed, F and
// F' = Z, IX = IY = 0xFFFF, mode 0, PC 0, SP 0x2000, both through the rebase
// callbacks.
void drz80_reset_steps(DrZ80Context& c) {
  std::memset(&c, 0, offsetof(DrZ80Context, irq_ack_callback));
  c.reg_f = c.reg_f_alt = DRZ80_FLAG_Z;
  c.reg_ix = c.reg_iy = 0xFFFF0000;
  c.im = 0;
  c.pc = c.rebase_pc(0);
  c.sp = c.rebase_sp(0x2000);
}

TEST_F(Drz80Face, StateAfterTheMachinesResetSteps) {
  ctx.reg_a = 0x55u << 24;
  ctx.iff = 3;
  ctx.irq_pending = 1;
  drz80_reset_steps(ctx);
  put(0x0000, {0xF5,                     // PUSH AF
               0xDD, 0xE5,               // PUSH IX
               0xFD, 0xE5,               // PUSH IY
               0xED, 0x73, 0x00, 0x10,   // LD (1000h),SP
               HALT});
  drz80_run(&ctx, 11 + 15 + 15 + 20 + 4);
  EXPECT_EQ(flat_mem[0x1FFF], 0x00);  // A
  EXPECT_EQ(flat_mem[0x1FFE], 0x40);  // F: Z only
  EXPECT_EQ(word_at(flat_mem, 0x1FFC), 0xFFFF);
  EXPECT_EQ(word_at(flat_mem, 0x1FFA), 0xFFFF);
  EXPECT_EQ(word_at(flat_mem, 0x1000), 0x1FFA);
  EXPECT_EQ(flat_drz80_pc(ctx), 0x000A);  // ran from 0, now past the HALT
  EXPECT_TRUE(flat_writes.empty());       // all inside the direct area
}

// ---------------------------------------------------------------------------
// Both faces.

struct FaceResult {
  std::vector<uint8_t> mem;
  uint16_t af, bc, de, hl, ix, iy, sp, pc;
  std::vector<PortAccess> ports;
  int64_t tstates;
};

constexpr int LINES = 2 * 262;  // two frames of line slices

FaceResult run_sample_on_mame() {
  flat_bus_clear();
  z80_sample_load(flat_mem);
  mamez80_reset(nullptr);
  mamez80_write_register(MAMEZ80_SP, 0x2000);
  FaceResult r{};
  for (int line = 0; line < LINES; ++line) r.tstates += mamez80_run(228);
  r.mem.assign(flat_mem, flat_mem + 0x10000);
  r.af = uint16_t(mamez80_read_register(MAMEZ80_AF));
  r.bc = uint16_t(mamez80_read_register(MAMEZ80_BC));
  r.de = uint16_t(mamez80_read_register(MAMEZ80_DE));
  r.hl = uint16_t(mamez80_read_register(MAMEZ80_HL));
  r.ix = uint16_t(mamez80_read_register(MAMEZ80_IX));
  r.iy = uint16_t(mamez80_read_register(MAMEZ80_IY));
  r.sp = uint16_t(mamez80_read_register(MAMEZ80_SP));
  r.pc = uint16_t(mamez80_read_register(MAMEZ80_PC));
  r.ports = flat_ports;
  return r;
}

FaceResult run_sample_on_drz80() {
  flat_bus_clear();
  z80_sample_load(flat_mem);
  DrZ80Context c;
  flat_drz80_setup(c);
  drz80_reset_steps(c);
  FaceResult r{};
  for (int line = 0; line < LINES; ++line) r.tstates += drz80_run(&c, 228);
  r.mem.assign(flat_mem, flat_mem + 0x10000);
  uint32_t f = c.reg_f, z80f = 0;
  const uint32_t order[8][2] = {{DRZ80_FLAG_S, 0x80}, {DRZ80_FLAG_Z, 0x40}, {DRZ80_FLAG_Y, 0x20},
                                {DRZ80_FLAG_H, 0x10}, {DRZ80_FLAG_X, 0x08}, {DRZ80_FLAG_PV, 0x04},
                                {DRZ80_FLAG_N, 0x02}, {DRZ80_FLAG_C, 0x01}};
  for (const auto& o : order)
    if (f & o[0]) z80f |= o[1];
  r.af = uint16_t((c.reg_a >> 24) << 8 | z80f);
  r.bc = uint16_t(c.reg_bc >> 16);
  r.de = uint16_t(c.reg_de >> 16);
  r.hl = uint16_t(c.reg_hl >> 16);
  r.ix = uint16_t(c.reg_ix >> 16);
  r.iy = uint16_t(c.reg_iy >> 16);
  r.sp = flat_drz80_sp(c);
  r.pc = flat_drz80_pc(c);
  r.ports = flat_ports;
  return r;
}

TEST(BothFaces, SampleProgramGivesTheSameMachineState) {
  // Same start: the DrZ80 reset state, which the MAME face's reset matches
  // apart from SP (set to 0x2000 above).
  FaceResult m = run_sample_on_mame();
  FaceResult d = run_sample_on_drz80();
  EXPECT_EQ(m.tstates, d.tstates);
  EXPECT_EQ(m.af, d.af);
  EXPECT_EQ(m.bc, d.bc);
  EXPECT_EQ(m.de, d.de);
  EXPECT_EQ(m.hl, d.hl);
  EXPECT_EQ(m.ix, d.ix);
  EXPECT_EQ(m.iy, d.iy);
  EXPECT_EQ(m.sp, d.sp);
  EXPECT_EQ(m.pc, d.pc);
  EXPECT_TRUE(m.mem == d.mem);
  ASSERT_EQ(m.ports.size(), d.ports.size());
  for (size_t i = 0; i < m.ports.size(); ++i) {
    // OUT (n),A: the MAME face puts A on the high byte, the DrZ80 face passes n.
    EXPECT_EQ(m.ports[i].port, (m.ports[i].value << 8) | 0x7F) << i;
    EXPECT_EQ(d.ports[i].port, 0x7F) << i;
    EXPECT_EQ(m.ports[i].value, d.ports[i].value) << i;
  }

  // Hand checks of the program's effects: the block copy, and the counter
  // at 0x1300 bumped once per OUT.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.mem[0x1800 + i], m.mem[0x1000 + i]) << i;
  EXPECT_GT(m.ports.size(), 100u);
  // Between an OUT and the counter's store in the subroutine it lags by one.
  bool lagging = (m.pc >= 0x0031 && m.pc <= 0x0033) || (m.pc >= 0x0040 && m.pc <= 0x0044);
  uint8_t start = uint8_t(0x1300 * 7 + 0x13 * 13);
  EXPECT_EQ(m.mem[0x1300], uint8_t(start + m.ports.size() - (lagging ? 1 : 0)));
}

}  // namespace
