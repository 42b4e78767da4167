// The saves: the battery-RAM file and the save-state slots.
//
// A save state is a snapshot of the running machine in one gzip stream of
// STATE_SIZE bytes with one fixed layout whatever CPU engines wrote it, so a
// state saved under one pair of engines loads under any other: the toolbar
// carries the machine across an engine switch through slot 0. Slots 1 to 5
// are the user's. The files are rom_basename + ".gs" + the slot number.
//
// The battery-RAM file rom_basename + ".srm" holds sram_data as the machine
// keeps it (host-order words), as one gzip stream; it is read at start-up
// and written at exit when the cartridge declares battery RAM.
//
// Every write goes through a temporary file that is renamed over the old
// file only once it was written in full, so a failed save leaves the old
// file as it was.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t STATE_SIZE = 141399;  // bytes, decompressed
// "QVSF" as a little-endian 32-bit value: the file begins with "FSVQ".
inline constexpr uint32_t STATE_MAGIC = 0x51565346;
inline constexpr int32_t STATE_SLOT_COUNT = 5;      // user slots 1 to 5
inline constexpr int32_t STATE_SLOT_SCRATCH = 0;    // the engine switch's slot
inline constexpr int32_t STATE_MESSAGE_DURATION = 40;  // frames of "Saved to" / "Loaded from"

inline constexpr const char* SRAM_FILE_EXT = ".srm";

// Writes the machine to the slot's file. 0, or -1 when the file could not
// be written in full (the old file then stays; no message). Slots 1 and up
// queue "Saved to <file>".
int32_t state_save(int32_t slot);
// With probe 0, loads the slot's file into the machine: 0, or -1 when the
// file is missing, does not begin with the magic, is shorter than the
// layout, does not decompress or holds an impossible picture size (the
// machine is then unchanged). Slots 1 and up queue "Loaded from <file>".
// With probe non-zero only checks that the file opens and begins with the
// magic, and changes nothing.
int32_t state_load(int32_t slot, int32_t probe);
// Deletes the slot's file; a missing file is no error.
void state_delete(int32_t slot);
// rom_basename + ".gs" + the slot number in decimal.
std::string state_file_name(int32_t slot);

// Fills sram_data from the battery-RAM file; a missing file leaves the
// buffer as it is, a shorter one fills only its length.
void sram_load();
// Writes sram_data to the battery-RAM file: 0, or -1 when the write failed
// (the old file then stays).
int32_t sram_save();
// rom_basename + ".srm".
std::string sram_file_name();
