// The configuration files: text files of lines that pair a key with a value.
// Two instances share one line grammar, one lookup rule and one set of
// messages: the global file "qvlpc.cfg" (conf_*) and the per-game file
// rom_basename + ".cfg" (romconf_*). They differ in their list, their option
// table and the lines their writer produces. The module hands values out as
// text; frontend/options.h gives them their meaning.
//
// Line grammar: only the space counts as a blank; every CR becomes a blank
// and a NUL byte ends the line's text; the line is trimmed of blanks at both
// ends; an empty line, or one whose first character is '#' or ';', is a
// comment; otherwise the key is the text before the first '=' less its
// trailing blanks, the value the text after it less its leading blanks.
// Keys match without regard to the case of ASCII letters.
#pragma once

#include <cstdint>

// One entry of a list. Entries, keys and values live on the heap; replacing
// a value frees the old text.
struct ConfEntry {
  ConfEntry* next;
  char* key;
  char* value;
};

// One row of an option table; a row whose key is null ends the table.
struct ConfOption {
  const char* key;
  const char* values;  // help text naming the accepted values (nothing checks it)
  const char* default_value;
  const char* description;
};

// The reader's line buffer: one read takes at most CONF_LINE_MAX - 1 bytes,
// so a line fits when its text before the newline is at most 1022 bytes.
inline constexpr int CONF_LINE_MAX = 1024;

inline constexpr int CONF_GLOBAL_OPTION_COUNT = 22;
inline constexpr int CONF_ROM_OPTION_COUNT = 21;

// The heads of the two lists: reading appends at the tail in file order, a
// set of a missing key inserts at the head. Empty when the program starts.
extern ConfEntry* conf_list;
extern ConfEntry* romconf_list;

// The tables, each ended by a row of nulls. Per-game rows have the default
// "." (the global setting stays in force) and no values or description.
extern const ConfOption conf_options[CONF_GLOBAL_OPTION_COUNT + 1];
extern const ConfOption romconf_options[CONF_ROM_OPTION_COUNT + 1];

// 1 after a conf_load or romconf_load that failed because the file could not
// be opened for reading; every other call of this module sets it to 0. The
// start-up creates the global file only then:
//   if (conf_load(path) != 0 && conf_open_failed) conf_save(path);
extern int32_t conf_open_failed;

// Reads the file and appends its entries to the list. 0 when the whole file
// was read; -1 on a failure, with the entries read before it kept. An
// over-long line is reported and skipped and is no failure.
int conf_load(const char* path);
// The value for the key: the first list entry that matches, else the
// table's default, else null (with a warning on standard output). The text
// stays valid until that entry's value is replaced.
const char* conf_get(const char* key);
// Gives the key a new value (copies of both texts). 0, or -1 when memory
// runs out (the list is then unchanged).
int conf_set(const char* key, const char* value);
// Writes the file anew from the table and the list, all lines ending in CR
// LF. 0, or -1 when it could not be written; the old file then stays as it
// was.
int conf_save(const char* path);

int romconf_load(const char* path);
const char* romconf_get(const char* key);
int romconf_set(const char* key, const char* value);
int romconf_save(const char* path);

// Frees every entry and empties the list (tests and fuzzing; the program
// keeps its lists until it ends).
void conf_clear();
void romconf_clear();
