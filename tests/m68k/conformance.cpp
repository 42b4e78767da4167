// Runs the single-instruction 68000 case files (one per instruction and
// size) through both engine faces on the flat memory and compares every
// register, SR, the written memory and the cycle count with the recorded
// outcome of the real chip.
//
// Expected differences, counted apart and not compared:
//  - address-error cases (field 7 = 1): our engines raise no address errors
//    by design, odd addresses go to the bus as they are;
//  - the memory of TAS memory forms: our TAS writes nothing back by design
//    (their registers, SR and cycles are still compared).
// The case directory is $M68K_TESTDATA (default: the m68000 set beside the
// source tree).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

#include "tests/m68k/flat_memory.h"

namespace {

// Register order of the case files.
enum { R_D0 = 0, R_A0 = 8, R_USP = 15, R_SSP = 16, R_SR = 17, R_PC = 18, R_COUNT = 19 };

// One recorded case: registers in the R_ order above, memory as (address, byte) pairs. The PC
// entries are prefetch addresses, 4 bytes past the instruction, so users subtract 4 before
// starting an engine.
struct Case {
  std::string name;
  uint32_t init[R_COUNT];
  uint32_t fin[R_COUNT];
  std::vector<std::pair<uint32_t, uint8_t>> init_mem, fin_mem;
  int cycles;
  bool address_error;
};

struct CaseFile {
  std::string name;
  std::vector<Case> cases;
};

const char* data_dir() {
  const char* d = std::getenv("M68K_TESTDATA");
  return d ? d : M68K_TESTDATA_DEFAULT;
}

// Reads hexadecimal numbers separated by blanks; strtoul skips the blanks and leaves end where the
// next number begins. If the text runs out early, the remaining registers read as 0.
void parse_regs(const char* s, uint32_t* out) {
  // 21 numbers: 19 registers, then pf0 and pf1 which memory already holds.
  char* end = nullptr;
  for (int i = 0; i < R_COUNT; ++i) {
    out[i] = static_cast<uint32_t>(std::strtoul(s, &end, 16));
    s = end;
  }
}

// Turns "1000:4E 1001:71" into the pairs (0x1000, 0x4E) and (0x1001, 0x71). Both halves are
// hexadecimal, and an empty field adds nothing.
void parse_mem(const std::string& s, std::vector<std::pair<uint32_t, uint8_t>>& out) {
  const char* p = s.c_str();
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char* end = nullptr;
    uint32_t a = static_cast<uint32_t>(std::strtoul(p, &end, 16));
    p = end + 1;  // ':'
    uint32_t v = static_cast<uint32_t>(std::strtoul(p, &end, 16));
    p = end;
    out.emplace_back(a, static_cast<uint8_t>(v));
  }
}

bool load_file(const std::string& path, CaseFile& file) {
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) return false;
  // Static to keep 64 KiB off the stack.
  static char line[1 << 16];
  while (gzgets(gz, line, sizeof line)) {
    std::vector<std::string> f;
    std::string cur;
    // Stopping at the line end keeps it out of the last field, which is compared with "1" as a
    // whole string below.
    for (char* p = line; *p && *p != '\n' && *p != '\r'; ++p) {
      if (*p == '|') {
        f.push_back(cur);
        cur.clear();
      } else {
        cur += *p;
      }
    }
    // No '|' follows the last field, so it is added here.
    f.push_back(cur);
    // The fields are name, registers and memory before, registers and memory after, cycles, and
    // the address-error mark. A line with another count is passed over.
    if (f.size() != 7) continue;
    Case c;
    c.name = f[0];
    parse_regs(f[1].c_str(), c.init);
    parse_mem(f[2], c.init_mem);
    parse_regs(f[3].c_str(), c.fin);
    parse_mem(f[4], c.fin_mem);
    c.cycles = std::atoi(f[5].c_str());
    c.address_error = f[6] == "1";
    file.cases.push_back(std::move(c));
  }
  gzclose(gz);
  return true;
}

// Both tests share this list, which is read once. An unreadable directory gives an empty list,
// which run_all reports.
const std::vector<CaseFile>& case_files() {
  static std::vector<CaseFile> files;
  static bool loaded = false;
  if (loaded) return files;
  // Set before the reading, so a failed load is not tried again.
  loaded = true;
  std::vector<std::string> names;
  if (DIR* dir = opendir(data_dir())) {
    while (dirent* e = readdir(dir)) {
      std::string n = e->d_name;
      if (n.size() > 7 && n.compare(n.size() - 7, 7, ".txt.gz") == 0) names.push_back(n);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting keeps the report the same from run to run.
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    CaseFile f;
    f.name = n.substr(0, n.size() - 7);
    if (load_file(std::string(data_dir()) + "/" + n, f)) files.push_back(std::move(f));
  }
  return files;
}

// The state an engine reports after one instruction.
struct Outcome {
  // Here the PC is the address of the next instruction, not the prefetch address the case files
  // hold.
  uint32_t regs[R_COUNT];
  int cycles;
};

// Runs one case on the Musashi face.
Outcome run_musashi(const Case& c) {
  musashi_reset();  // ends a STOP left by the previous case
  // SR goes first because writing it can swap the stack pointers. USP and SSP are then written by
  // name, whichever is active.
  musashi_write_register(MUSASHI_REG_SR, c.init[R_SR]);
  for (int i = 0; i < 8; ++i) musashi_write_register(MUSASHI_REG_D0 + i, c.init[R_D0 + i]);
  for (int i = 0; i < 7; ++i) musashi_write_register(MUSASHI_REG_A0 + i, c.init[R_A0 + i]);
  musashi_write_register(MUSASHI_REG_USP, c.init[R_USP]);
  musashi_write_register(MUSASHI_REG_SSP, c.init[R_SSP]);
  musashi_write_register(MUSASHI_REG_PC, c.init[R_PC] - 4);
  Outcome o;
  // A budget of one cycle runs a single instruction; the return value is the cycles it really
  // took.
  o.cycles = musashi_run(1);
  for (int i = 0; i < 8; ++i) o.regs[R_D0 + i] = musashi_read_register(nullptr, MUSASHI_REG_D0 + i);
  for (int i = 0; i < 7; ++i) o.regs[R_A0 + i] = musashi_read_register(nullptr, MUSASHI_REG_A0 + i);
  o.regs[R_USP] = musashi_read_register(nullptr, MUSASHI_REG_USP);
  o.regs[R_SSP] = musashi_read_register(nullptr, MUSASHI_REG_SSP);
  o.regs[R_SR] = musashi_read_register(nullptr, MUSASHI_REG_SR);
  o.regs[R_PC] = musashi_read_register(nullptr, MUSASHI_REG_PC);
  return o;
}

CycloneContext cyc;

Outcome run_cyclone(const Case& c) {
  static bool set_up = false;
  if (!set_up) {
    flat_cyclone_setup(&cyc);
    set_up = true;
  }
  for (int i = 0; i < 8; ++i) cyc.d[i] = c.init[R_D0 + i];
  for (int i = 0; i < 7; ++i) cyc.a[i] = c.init[R_A0 + i];
  uint32_t sr = c.init[R_SR];
  bool super = sr & 0x2000;
  // a[7] is the active stack pointer and other_sp the inactive one, so the supervisor bit decides
  // which recorded value goes where.
  cyc.a[7] = super ? c.init[R_SSP] : c.init[R_USP];
  cyc.other_sp = super ? c.init[R_USP] : c.init[R_SSP];
  cyc.sr_high = static_cast<uint8_t>(sr >> 8);
  cyc.x_flag = static_cast<uint8_t>(((sr >> 4) & 1) << 1);
  // The context keeps X apart, in bit 1 of x_flag, and holds N, Z, C, V in bits 3 to 0, with C and
  // V the other way round from the SR. A CCR of 0x19 (X, N, C) becomes x_flag 2 and flags 0x0A.
  cyc.flags = static_cast<uint8_t>((((sr >> 3) & 1) << 3) | (((sr >> 2) & 1) << 2) | ((sr & 1) << 1) | ((sr >> 1) & 1));
  // The context is reused, so a pending level or a STOP from the previous case must be cleared or
  // this instruction would not run alone.
  cyc.irq_level = 0;
  cyc.stopped = 0;
  cyc.code_base = reinterpret_cast<uintptr_t>(flat_mem);
  // The context's PC is a host address: the 68000 address plus code_base. It is converted back
  // after the run.
  cyc.pc = cyc.code_base + (c.init[R_PC] - 4);
  // A budget of 0 still runs one instruction and ends below zero by its time: a NOP leaves -4,
  // reported as 4.
  cyc.cycles = 0;
  cyclone_run(&cyc);
  Outcome o;
  o.cycles = -cyc.cycles;
  for (int i = 0; i < 8; ++i) o.regs[R_D0 + i] = cyc.d[i];
  for (int i = 0; i < 7; ++i) o.regs[R_A0 + i] = cyc.a[i];
  // Read again because the instruction may have changed mode; bit 5 of the high byte is SR bit 13.
  bool super_after = cyc.sr_high & 0x20;
  o.regs[R_USP] = super_after ? cyc.other_sp : cyc.a[7];
  o.regs[R_SSP] = super_after ? cyc.a[7] : cyc.other_sp;
  o.regs[R_SR] = (uint32_t{cyc.sr_high} << 8) | (((cyc.x_flag >> 1) & 1) << 4) | (((cyc.flags >> 3) & 1) << 3) |
                 (((cyc.flags >> 2) & 1) << 2) | ((cyc.flags & 1) << 1) | ((cyc.flags >> 1) & 1);
  o.regs[R_PC] = static_cast<uint32_t>(cyc.pc - cyc.code_base);
  return o;
}

// Takes the opcode from the case's own list, so it holds even if the instruction has overwritten
// itself. With a recorded PC of 0x1004 the bytes are at 0x1000 (high) and 0x1001 (low).
uint32_t opcode_of(const Case& c) {
  uint32_t op = 0;
  for (const auto& [a, v] : c.init_mem) {
    if (a == ((c.init[R_PC] - 4) & 0xFFFFFF)) op |= uint32_t{v} << 8;
    if (a == ((c.init[R_PC] - 3) & 0xFFFFFF)) op |= v;
  }
  return op;
}
bool is_opcode(const Case& c, uint32_t op) { return opcode_of(c) == op; }
bool is_tas_memory_form(const Case& c) {
  uint32_t op = opcode_of(c);
  // Mode bits of 0 mean TAS Dn, whose result is compared in full. 0x4AFC fits the TAS pattern but
  // is ILLEGAL. So 0x4AD2, TAS (A2), passes and 0x4AC3, TAS D3, does not.
  return (op & 0xFFC0) == 0x4AC0 && (op & 0x38) != 0 && op != 0x4AFC;
}

const char* REG_NAMES[R_COUNT] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "A0", "A1",
                                  "A2", "A3", "A4", "A5", "A6", "USP", "SSP", "SR", "PC"};

// cases is address_errors plus compared, and tas_memory is a part of compared. A case wrong in
// both state and cycles counts in both diffs.
struct Totals {
  int cases = 0, compared = 0, address_errors = 0, tas_memory = 0, state_diffs = 0, cycle_diffs = 0;
};

using Runner = Outcome (*)(const Case&);

// Runs one file; returns the number of state differences and prints them.
void run_file(const CaseFile& file, Runner run, Totals& t) {
  int file_state = 0, file_cycles = 0, printed = 0;
  for (const Case& c : file.cases) {
    ++t.cases;
    for (const auto& [a, v] : c.init_mem) flat_poke8(a, v);
    // Emptied just before the run, so the list holds this case's writes alone for the stray check
    // and the clean-up.
    flat_writes.clear();
    Outcome o = run(c);
    std::string why;
    if (c.address_error) {
      ++t.address_errors;
    } else {
      ++t.compared;
      bool tas = is_tas_memory_form(c);
      if (tas) ++t.tas_memory;
      // The recorded pc is the prefetch address, two words past the next
      // instruction; a STOP that halts stops prefetching, so its record is
      // the next instruction itself.
      bool halted = is_opcode(c, 0x4E72) && (c.init[R_SR] & 0x2000);
      uint32_t expect_pc = halted ? c.fin[R_PC] : c.fin[R_PC] - 4;
      for (int i = 0; i < R_COUNT; ++i) {
        uint32_t want = i == R_PC ? expect_pc : c.fin[i];
        if (o.regs[i] != want) {
          char b[80];
          std::snprintf(b, sizeof b, " %s=%X(want %X)", REG_NAMES[i], o.regs[i], want);
          why += b;
        }
      }
      if (!tas) {
        for (const auto& [a, v] : c.fin_mem) {
          if (flat_peek8(a) != v) {
            char b[80];
            std::snprintf(b, sizeof b, " mem[%X]=%02X(want %02X)", a, flat_peek8(a), v);
            why += b;
          }
        }
        // A write to an address the record does not list is an error too. The first one is enough
        // for the message.
        for (uint32_t a : flat_writes) {
          bool listed = std::any_of(c.fin_mem.begin(), c.fin_mem.end(), [&](const auto& p) { return p.first == a; });
          if (!listed) {
            char b[80];
            std::snprintf(b, sizeof b, " stray write %X", a);
            why += b;
            break;
          }
        }
      }
      // Taken before the cycle text joins why; otherwise a pure timing difference would count as a
      // state difference.
      bool state_bad = !why.empty();
      bool cycles_bad = o.cycles != c.cycles;
      if (cycles_bad) {
        char b[80];
        std::snprintf(b, sizeof b, " cycles=%d(want %d)", o.cycles, c.cycles);
        why += b;
      }
      if (state_bad) ++file_state;
      if (cycles_bad) ++file_cycles;
      // At most four cases are printed per file, while the counts go on.
      if ((state_bad || cycles_bad) && printed < 4) {
        ++printed;
        std::printf("  %s: %s:%s\n", file.name.c_str(), c.name.c_str(), why.c_str());
      }
    }
    // Zeroes what the case set up and what the engine wrote, address-error cases included, so that
    // no byte leaks into the next case.
    for (const auto& [a, v] : c.init_mem) flat_poke8(a, 0);
    for (uint32_t a : flat_writes) flat_poke8(a, 0);
  }
  if (file_state || file_cycles)
    std::printf("%s: %d of %zu differ in state, %d in cycles\n", file.name.c_str(), file_state, file.cases.size(),
                file_cycles);
  t.state_diffs += file_state;
  t.cycle_diffs += file_cycles;
}

void run_all(const char* face, Runner run) {
  const auto& files = case_files();
  // A fatal assertion returns from this function, so a missing case directory fails the test
  // instead of passing with nothing compared.
  ASSERT_FALSE(files.empty()) << "no case files in " << data_dir();
  Totals t;
  for (const auto& f : files) run_file(f, run, t);
  std::printf("%s face: %d cases, %d address-error cases not compared, %d compared (%d TAS memory forms, memory not "
              "compared); %d differ in state, %d in cycles\n",
              face, t.cases, t.address_errors, t.compared, t.tas_memory, t.state_diffs, t.cycle_diffs);
  EXPECT_EQ(t.state_diffs, 0);
  // The 0.5% limit in whole numbers: with 10000 cases compared, 50 may differ in cycles (50 * 1000
  // = 10000 * 5) and 51 fail.
  EXPECT_LE(t.cycle_diffs * 1000, t.compared * 5) << "more than 0.5% of cases differ in cycles";
}

TEST(M68kConformance, MusashiFace) {
  musashi_select_model(1);
  run_all("Musashi", run_musashi);
}

TEST(M68kConformance, CycloneFace) { run_all("Cyclone", run_cyclone); }

}  // namespace
