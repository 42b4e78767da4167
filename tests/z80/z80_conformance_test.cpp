// Runs every single-instruction case of the processor test set through both
// faces of the Z80 core and compares registers, all eight flag bits, memory,
// port traffic and T-states with the recorded outcome.
//
// The case files are read from the directory named by Z80_TESTDATA, by
// default the test set beside the source tree. MEMPTR
// and the q latch are loaded from each case (they decide the undocumented
// flags of BIT n,(HL), SCF and CCF) but not compared.
//
// Known, explained differences on the DrZ80 face:
//  - IN A,(n) and OUT (n),A pass n alone as the port (the kit's contract),
//    so only the low byte of those ports is compared.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/z80/z80_engines.h"
#include "tests/z80/z80_flat_bus.h"

namespace {

// Register order of the case files.
enum CaseReg {
  // parse_regs uses these enumerators as indexes into the words of a register field, so their
  // order is the column order of the files: moving or inserting one shifts every register after
  // it. C_COUNT comes to 25, the number of words a field must have.
  C_PC, C_SP, C_A, C_B, C_C, C_D, C_E, C_F, C_H, C_L, C_I, C_R, C_EI, C_WZ, C_IX, C_IY,
  C_AF2, C_BC2, C_DE2, C_HL2, C_IM, C_P, C_Q, C_IFF1, C_IFF2, C_COUNT
};
// Runs parallel to CaseReg and is indexed by it, so the two lists must change together; the names
// appear in the difference texts.
constexpr const char* CASE_REG_NAMES[C_COUNT] = {
    "pc", "sp", "a", "b", "c", "d", "e", "f", "h", "l", "i", "r", "ei", "wz", "ix", "iy",
    "af'", "bc'", "de'", "hl'", "im", "p", "q", "iff1", "iff2"};

struct MemByte {
  uint16_t address;
  uint8_t value;
};

// One line of a case file. init and fin are indexed by CaseReg. A negative cycles marks a line
// that could not be parsed; run_all reports such a case without running it.
struct Case {
  std::string name;
  uint32_t init[C_COUNT];
  uint32_t fin[C_COUNT];
  std::vector<MemByte> mem_init, mem_fin;
  std::vector<PortAccess> ports;
  int32_t cycles;
};

// Keeps empty pieces: "a||b" gives "a", "", "b", and an empty string gives one empty piece. An
// empty memory or port field therefore still counts as a field, and callers that expect a list
// must skip empty words.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

// The count is checked before anything is stored, so a short or long field leaves regs untouched.
// Because split keeps empty pieces, a doubled space also makes the count wrong and the field is
// refused.
bool parse_regs(const std::string& field, uint32_t* regs) {
  std::vector<std::string> words = split(field, ' ');
  if (words.size() != C_COUNT) return false;
  for (int i = 0; i < C_COUNT; ++i) regs[i] = uint32_t(std::strtoul(words[i].c_str(), nullptr, 16));
  return true;
}

// Each word is a hexadecimal address:value pair, so "1a2b:ff" puts 0xFF at 0x1A2B. Pairs are
// appended in file order, and an empty field adds nothing.
void parse_mem(const std::string& field, std::vector<MemByte>& mem) {
  for (const std::string& w : split(field, ' ')) {
    if (w.empty()) continue;
    size_t colon = w.find(':');
    mem.push_back({uint16_t(std::strtoul(w.substr(0, colon).c_str(), nullptr, 16)),
                   uint8_t(std::strtoul(w.substr(colon + 1).c_str(), nullptr, 16))});
  }
}

// The seven fields are name, initial registers, initial memory, final registers, final memory,
// port accesses and T-states. On false, c may be partly filled and must be discarded, as load_file
// does.
bool parse_case(const std::string& line, Case& c) {
  std::vector<std::string> f = split(line, '|');
  if (f.size() != 7) return false;
  c.name = f[0];
  if (!parse_regs(f[1], c.init) || !parse_regs(f[3], c.fin)) return false;
  parse_mem(f[2], c.mem_init);
  parse_mem(f[4], c.mem_fin);
  // A port word has three parts, address:value:direction. "w" makes it a write and any other
  // direction a read, so "12fe:34:w" is 0x34 written to port 0x12FE.
  for (const std::string& w : split(f[5], ' ')) {
    if (w.empty()) continue;
    std::vector<std::string> p = split(w, ':');
    if (p.size() != 3) return false;
    c.ports.push_back({uint16_t(std::strtoul(p[0].c_str(), nullptr, 16)),
                       uint8_t(std::strtoul(p[1].c_str(), nullptr, 16)), p[2] == "w"});
  }
  // The T-state count is decimal, unlike the registers, memory and ports, which are hexadecimal.
  c.cycles = int32_t(std::strtol(f[6].c_str(), nullptr, 10));
  return true;
}

// A file that can't be opened gives an empty list rather than an error here; run_all turns the
// empty list into a test failure.
std::vector<Case> load_file(const std::filesystem::path& path) {
  std::vector<Case> cases;
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) return cases;
  std::vector<char> buf(1 << 16);
  while (gzgets(gz, buf.data(), int(buf.size()))) {
    std::string line(buf.data());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    Case c;
    // An unparsable line stays in the list with cycles -1, so that it is counted and reported as a
    // failed case instead of silently reducing the number of cases run.
    if (parse_case(line, c)) cases.push_back(std::move(c));
    else cases.push_back(Case{"unparsable line: " + line, {}, {}, {}, {}, {}, -1});
  }
  gzclose(gz);
  return cases;
}

// A variable that is set but empty is treated like an unset one and falls back to the default.
std::filesystem::path testdata_dir() {
  const char* env = std::getenv("Z80_TESTDATA");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path(Z80_TESTDATA_DEFAULT);
}

// Passing ec keeps a missing directory from throwing: the iterator is then already at its end, the
// list comes back empty, and run_all stops on that.
std::vector<std::filesystem::path> case_files() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(testdata_dir(), ec)) {
    std::string n = e.path().filename().string();
    // ".txt.gz" is 7 characters long. Requiring more than 7 leaves at least one character of stem,
    // which run_all gets by cutting those 7 off.
    if (n.size() > 7 && n.substr(n.size() - 7) == ".txt.gz") files.push_back(e.path());
  }
  // Directory iteration has no guaranteed order; sorting keeps the report in the same order from
  // run to run.
  std::sort(files.begin(), files.end());
  return files;
}

// The state both faces report after a case, in the case files' terms.
struct Outcome {
  // The runners leave C_EI, C_WZ, C_P and C_Q at 0, so these entries must not be compared.
  uint32_t regs[C_COUNT];
  std::vector<PortAccess> ports;
  int32_t cycles;
};

// The bus is cleared first, so nothing from the previous case survives. The values of the case's
// recorded reads are then queued in order as the answers for the instruction's port reads;
// recorded writes need no answer and are skipped.
void load_memory(const Case& c) {
  flat_bus_clear();
  for (const MemByte& m : c.mem_init) flat_mem[m.address] = m.value;
  for (const PortAccess& p : c.ports)
    if (!p.write) flat_port_answers.push_back(p.value);
  flat_writes.clear();
}

// The reset must come before the register writes, or it would undo part of the loaded state. The
// registers are then read back into the same CaseReg slots they were loaded from.
Outcome run_mame(const Case& c) {
  load_memory(c);
  const uint32_t* r = c.init;
  mamez80_reset(nullptr);
  mamez80_write_register(MAMEZ80_PC, r[C_PC]);
  mamez80_write_register(MAMEZ80_SP, r[C_SP]);
  // The core takes register pairs as one word with the first register on top: A = 0x12 and F =
  // 0x34 become 0x1234.
  mamez80_write_register(MAMEZ80_AF, r[C_A] << 8 | r[C_F]);
  mamez80_write_register(MAMEZ80_BC, r[C_B] << 8 | r[C_C]);
  mamez80_write_register(MAMEZ80_DE, r[C_D] << 8 | r[C_E]);
  mamez80_write_register(MAMEZ80_HL, r[C_H] << 8 | r[C_L]);
  mamez80_write_register(MAMEZ80_IX, r[C_IX]);
  mamez80_write_register(MAMEZ80_IY, r[C_IY]);
  mamez80_write_register(MAMEZ80_AF2, r[C_AF2]);
  mamez80_write_register(MAMEZ80_BC2, r[C_BC2]);
  mamez80_write_register(MAMEZ80_DE2, r[C_DE2]);
  mamez80_write_register(MAMEZ80_HL2, r[C_HL2]);
  mamez80_write_register(MAMEZ80_I, r[C_I]);
  mamez80_write_register(MAMEZ80_R, r[C_R]);
  mamez80_write_register(MAMEZ80_IM, r[C_IM]);
  mamez80_write_register(MAMEZ80_IFF1, r[C_IFF1]);
  mamez80_write_register(MAMEZ80_IFF2, r[C_IFF2]);
  mamez80_write_register(MAMEZ80_MEMPTR, r[C_WZ]);
  mamez80_write_register(MAMEZ80_Q, r[C_Q]);

  Outcome o{};
  // A budget of 1 T-state runs a single instruction, since one that has started is finished even
  // when it overruns the budget. The return value is the time really used, which is what the case
  // records.
  o.cycles = mamez80_run(1);
  uint32_t af = mamez80_read_register(MAMEZ80_AF), bc = mamez80_read_register(MAMEZ80_BC);
  uint32_t de = mamez80_read_register(MAMEZ80_DE), hl = mamez80_read_register(MAMEZ80_HL);
  o.regs[C_PC] = mamez80_read_register(MAMEZ80_PC);
  o.regs[C_SP] = mamez80_read_register(MAMEZ80_SP);
  o.regs[C_A] = af >> 8;
  o.regs[C_F] = af & 0xFF;
  o.regs[C_B] = bc >> 8;
  o.regs[C_C] = bc & 0xFF;
  o.regs[C_D] = de >> 8;
  o.regs[C_E] = de & 0xFF;
  o.regs[C_H] = hl >> 8;
  o.regs[C_L] = hl & 0xFF;
  o.regs[C_I] = mamez80_read_register(MAMEZ80_I);
  o.regs[C_R] = mamez80_read_register(MAMEZ80_R);
  o.regs[C_IX] = mamez80_read_register(MAMEZ80_IX);
  o.regs[C_IY] = mamez80_read_register(MAMEZ80_IY);
  o.regs[C_AF2] = mamez80_read_register(MAMEZ80_AF2);
  o.regs[C_BC2] = mamez80_read_register(MAMEZ80_BC2);
  o.regs[C_DE2] = mamez80_read_register(MAMEZ80_DE2);
  o.regs[C_HL2] = mamez80_read_register(MAMEZ80_HL2);
  o.regs[C_IM] = mamez80_read_register(MAMEZ80_IM);
  o.regs[C_IFF1] = mamez80_read_register(MAMEZ80_IFF1);
  o.regs[C_IFF2] = mamez80_read_register(MAMEZ80_IFF2);
  o.ports = flat_ports;
  return o;
}

// The DrZ80 context keeps F in its own bit layout, so flags are moved one by one by meaning. For
// example 0x41 becomes DRZ80_FLAG_Z | DRZ80_FLAG_C.
uint32_t to_kit_flags(uint32_t f) {
  uint32_t k = 0;
  if (f & 0x80) k |= DRZ80_FLAG_S;
  if (f & 0x40) k |= DRZ80_FLAG_Z;
  if (f & 0x20) k |= DRZ80_FLAG_Y;
  if (f & 0x10) k |= DRZ80_FLAG_H;
  if (f & 0x08) k |= DRZ80_FLAG_X;
  if (f & 0x04) k |= DRZ80_FLAG_PV;
  if (f & 0x02) k |= DRZ80_FLAG_N;
  if (f & 0x01) k |= DRZ80_FLAG_C;
  return k;
}
// The inverse of to_kit_flags; a flag changed in one must be changed in the other. Kit bits
// outside these eight flags are dropped and so never show up as a difference.
uint32_t from_kit_flags(uint32_t k) {
  uint32_t f = 0;
  if (k & DRZ80_FLAG_S) f |= 0x80;
  if (k & DRZ80_FLAG_Z) f |= 0x40;
  if (k & DRZ80_FLAG_Y) f |= 0x20;
  if (k & DRZ80_FLAG_H) f |= 0x10;
  if (k & DRZ80_FLAG_X) f |= 0x08;
  if (k & DRZ80_FLAG_PV) f |= 0x04;
  if (k & DRZ80_FLAG_N) f |= 0x02;
  if (k & DRZ80_FLAG_C) f |= 0x01;
  return f;
}

// Shared by all DrZ80 cases, so run_drz80 calls flat_drz80_setup on it before loading a case's
// registers.
DrZ80Context drz_ctx;

// Same steps as run_mame, but the registers are context fields held at the top of 32 bits: single
// registers in bits 24-31, pairs in bits 16-31. Breaches of the direct area's boundary go into
// faults, since Outcome has no place for them.
Outcome run_drz80(const Case& c, std::vector<std::string>& faults) {
  load_memory(c);
  const uint32_t* r = c.init;
  flat_drz80_setup(drz_ctx);
  flat_drz80_set_pc_sp(drz_ctx, uint16_t(r[C_PC]), uint16_t(r[C_SP]));
  drz_ctx.reg_a = r[C_A] << 24;
  drz_ctx.reg_f = to_kit_flags(r[C_F]);
  // B = 0x12 and C = 0x34 give 0x12340000; after the run the pair is taken apart with the opposite
  // shifts.
  drz_ctx.reg_bc = (r[C_B] << 8 | r[C_C]) << 16;
  drz_ctx.reg_de = (r[C_D] << 8 | r[C_E]) << 16;
  drz_ctx.reg_hl = (r[C_H] << 8 | r[C_L]) << 16;
  drz_ctx.reg_ix = r[C_IX] << 16;
  drz_ctx.reg_iy = r[C_IY] << 16;
  drz_ctx.reg_i = r[C_I] << 24;
  // The case holds AF' as one word while the context splits it: 0x1241 gives reg_a_alt 0x12000000
  // and, through to_kit_flags, Z and C in reg_f_alt.
  drz_ctx.reg_a_alt = (r[C_AF2] >> 8) << 24;
  drz_ctx.reg_f_alt = to_kit_flags(r[C_AF2] & 0xFF);
  drz_ctx.reg_bc_alt = r[C_BC2] << 16;
  drz_ctx.reg_de_alt = r[C_DE2] << 16;
  drz_ctx.reg_hl_alt = r[C_HL2] << 16;
  // Bit 0 is IFF1 and bit 1 is IFF2, so both set gives 3.
  drz_ctx.iff = uint8_t(r[C_IFF1] | r[C_IFF2] << 1);
  drz_ctx.im = uint8_t(r[C_IM]);
  drz_ctx.reg_r = r[C_R] << 24;
  drz_ctx.memptr = r[C_WZ];
  drz_ctx.q = r[C_Q];

  Outcome o{};
  o.cycles = drz80_run(&drz_ctx, 1);
  // The context holds PC and SP as host addresses; the helpers turn them back into Z80 addresses.
  o.regs[C_PC] = flat_drz80_pc(drz_ctx);
  o.regs[C_SP] = flat_drz80_sp(drz_ctx);
  o.regs[C_A] = drz_ctx.reg_a >> 24;
  o.regs[C_F] = from_kit_flags(drz_ctx.reg_f);
  o.regs[C_B] = drz_ctx.reg_bc >> 24;
  o.regs[C_C] = (drz_ctx.reg_bc >> 16) & 0xFF;
  o.regs[C_D] = drz_ctx.reg_de >> 24;
  o.regs[C_E] = (drz_ctx.reg_de >> 16) & 0xFF;
  o.regs[C_H] = drz_ctx.reg_hl >> 24;
  o.regs[C_L] = (drz_ctx.reg_hl >> 16) & 0xFF;
  o.regs[C_I] = drz_ctx.reg_i >> 24;
  o.regs[C_R] = drz_ctx.reg_r >> 24;
  o.regs[C_IX] = drz_ctx.reg_ix >> 16;
  o.regs[C_IY] = drz_ctx.reg_iy >> 16;
  o.regs[C_AF2] = (drz_ctx.reg_a_alt >> 24) << 8 | from_kit_flags(drz_ctx.reg_f_alt);
  o.regs[C_BC2] = drz_ctx.reg_bc_alt >> 16;
  o.regs[C_DE2] = drz_ctx.reg_de_alt >> 16;
  o.regs[C_HL2] = drz_ctx.reg_hl_alt >> 16;
  o.regs[C_IM] = drz_ctx.im;
  // Masking single bits matters because a HALT sets bit 2 of the same byte, which must not leak
  // into the flip-flop values.
  o.regs[C_IFF1] = drz_ctx.iff & 1;
  o.regs[C_IFF2] = (drz_ctx.iff >> 1) & 1;
  o.ports = flat_ports;

  // The split between the direct area and the callbacks.
  for (uint16_t a : flat_callback_reads)
    if (a < 0x2000) faults.push_back("callback read below 0x2000 at " + std::to_string(a));
  for (uint16_t a : flat_writes)
    if (a < 0x2000) faults.push_back("callback write below 0x2000 at " + std::to_string(a));
  return o;
}

// Leaves out the four entries the runners don't fill. Adding one here also means reading it back
// in both run_mame and run_drz80.
constexpr int REGS_COMPARED[] = {C_PC, C_SP, C_A, C_B, C_C, C_D, C_E, C_F, C_H, C_L, C_I, C_R,
                                 C_IX, C_IY, C_AF2, C_BC2, C_DE2, C_HL2, C_IM, C_IFF1, C_IFF2};

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

enum class Face { MAME, DRZ80 };

// Differences between the expectation and what the face did, one text each.
std::vector<std::string> check_case(const Case& c, Face face, bool port_n_only) {
  std::vector<std::string> diffs;
  // run_drz80 appends its boundary faults straight to diffs, so they come ahead of the register
  // differences.
  Outcome o = face == Face::MAME ? run_mame(c) : run_drz80(c, diffs);
  for (int r : REGS_COMPARED) {
    if (o.regs[r] != c.fin[r])
      diffs.push_back(std::string(CASE_REG_NAMES[r]) + " " + hex(o.regs[r]) + " expected " +
                      hex(c.fin[r]));
  }
  if (o.cycles != c.cycles)
    diffs.push_back("T-states " + std::to_string(o.cycles) + " expected " + std::to_string(c.cycles));

  for (const MemByte& m : c.mem_fin)
    if (flat_mem[m.address] != m.value)
      diffs.push_back("memory " + hex(m.address) + " = " + hex(flat_mem[m.address]) +
                      " expected " + hex(m.value));
  // A write to a listed address passes here because its value was checked above. A logged write to
  // any other address is a difference, even if it stored the value already there.
  for (uint16_t a : flat_writes) {
    bool listed = std::any_of(c.mem_fin.begin(), c.mem_fin.end(),
                              [a](const MemByte& m) { return m.address == a; });
    if (!listed) diffs.push_back("unexpected write to " + hex(a));
  }
  // This step wipes bytes of flat_mem, so it must stay after the memory comparison. The next case
  // is unaffected because load_memory rebuilds the memory.
  if (face == Face::DRZ80) {
    // Writes to the direct area bypass the log: every byte outside the case
    // must still be 0.
    for (const MemByte& m : c.mem_init) flat_mem[m.address] = 0;
    // The final list may name addresses the initial one lacks, so both are cleared before the
    // scan.
    for (const MemByte& m : c.mem_fin) flat_mem[m.address] = 0;
    for (uint32_t a = 0; a < 0x2000; ++a)
      if (flat_mem[a]) {
        // The first stray byte is enough to fail the case; stopping there keeps the report short.
        diffs.push_back("unexpected write to " + hex(a));
        break;
      }
  }

  // The mask is applied to a copy of the expectation and not to what the face did. With A = 0x12
  // and n = 0x34 the recorded port 0x1234 becomes 0x34, and the face must deliver exactly that.
  std::vector<PortAccess> expected = c.ports;
  if (port_n_only)
    for (PortAccess& p : expected) p.port &= 0xFF;
  // Whole sequences are compared, so an extra, missing or reordered access counts as a difference
  // too.
  if (o.ports != expected) {
    std::string got, want;
    for (const PortAccess& p : o.ports) got += " " + hex(p.port) + ":" + hex(p.value) + (p.write ? ":w" : ":r");
    for (const PortAccess& p : expected) want += " " + hex(p.port) + ":" + hex(p.value) + (p.write ? ":w" : ":r");
    diffs.push_back("ports" + got + " expected" + want);
  }
  return diffs;
}

// IN A,(n) / OUT (n),A, possibly behind DD/FD prefixes.
bool is_port_n_file(std::string stem) {
  while (stem.rfind("dd_", 0) == 0 || stem.rfind("fd_", 0) == 0) stem = stem.substr(3);
  // With the prefixes stripped, "dd_fd_db" ends as "db" and matches, while a stem with another
  // prefix, such as "ed_db", does not.
  return stem == "db" || stem == "d3";
}

// Must return void because ASSERT_FALSE leaves the function with a plain return. With no case
// files it stops there; a file without cases is recorded as a failure and the loop goes on.
void run_all(Face face) {
  std::vector<std::filesystem::path> files = case_files();
  ASSERT_FALSE(files.empty()) << "no case files in " << testdata_dir();
  size_t total = 0, failed = 0, files_failed = 0;
  for (const std::filesystem::path& path : files) {
    std::string stem = path.filename().string();
    stem = stem.substr(0, stem.size() - 7);
    bool port_n_only = face == Face::DRZ80 && is_port_n_file(stem);
    std::vector<Case> cases = load_file(path);
    EXPECT_FALSE(cases.empty()) << path;
    size_t file_failed = 0;
    for (const Case& c : cases) {
      ++total;
      std::vector<std::string> diffs;
      if (c.cycles < 0) diffs.push_back("unparsable");
      else diffs = check_case(c, face, port_n_only);
      if (diffs.empty()) continue;
      ++failed;
      // The first three failing cases of a file are printed in full; later ones are just counted,
      // so one broken instruction can't flood the output.
      if (++file_failed <= 3) {
        std::string msg = "  " + stem + " [" + c.name + "]:";
        for (const std::string& d : diffs) msg += "\n      " + d;
        std::printf("%s\n", msg.c_str());
      }
    }
    if (file_failed) {
      ++files_failed;
      std::printf("%s: %zu of %zu cases differ\n", stem.c_str(), file_failed, cases.size());
    }
  }
  std::printf("%s face: %zu cases in %zu files, %zu differ (%zu files)\n",
              face == Face::MAME ? "MAME" : "DrZ80", total, files.size(), failed, files_failed);
  // A single check for the whole set: the printed lines above tell which cases differed.
  EXPECT_EQ(failed, 0u);
}

TEST(Z80Conformance, MameFaceMatchesEveryCase) { run_all(Face::MAME); }

TEST(Z80Conformance, Drz80FaceMatchesEveryCase) { run_all(Face::DRZ80); }

}  // namespace
