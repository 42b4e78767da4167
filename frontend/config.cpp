// The configuration files' reader, lookup, set and writers. Each public
// operation exists once per instance and hands its instance's list, table
// and writer style to one shared implementation.
//
// Failures are told on the standard error stream (a lookup without any value
// on standard output) and answered with -1; nothing here is shown on screen.
// The writers go through the safe-write helper, so a failed write leaves the
// old file as it was.
#include "frontend/config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "saves/safe_file.h"

// Head of a singly linked list, null when empty. Each node is made with new, its key and value
// with malloc, and the list owns all three. Order matters because a lookup takes the first match:
// loading appends at the end, while setting a new key puts it at the front.
ConfEntry* conf_list = nullptr;
ConfEntry* romconf_list = nullptr;
// Set to 1 only when a file cannot be opened for reading. Both instances share it and each load,
// get, set, save and clear resets it to 0, so it must be read right after the load it concerns.
int32_t conf_open_failed = 0;

// Keyed by what the emulator reads, in the order the writer lists them.
const ConfOption conf_options[CONF_GLOBAL_OPTION_COUNT + 1] = {
    {"sound", "on/off", "off", "Sound on/off"},
    {"samplerate", "8000, 11025, 22050, 44100", "11025", "Samplerate to use for audio"},
    {"core", "cyclone/musashi", "cyclone", "Select core -  Cyclone or Musashi"},
    {"z80", "off/mame/drz80", "mame", "Select Z80 emulation -  off, MAME or DrZ80"},
    {"frameskip", "0..9", "3", "Frameskip"},
    {"rotateright", "true/false", "false", "Rotate display right"},
    {"key_a", "SDL keysym", "194", "'A' button"},
    {"key_b", "SDL keysym", "195", "'B' button"},
    {"key_c", "SDL keysym", "196", "'C' button"},
    {"key_up", "SDL keysym", "273", "Up"},
    {"key_down", "SDL keysym", "274", "Down"},
    {"key_left", "SDL keysym", "276", "Left"},
    {"key_right", "SDL keysym", "275", "Right"},
    {"key_start", "SDL keysym", "13", "Start button"},
    {"key_mode", "SDL keysym", "197", "Mode button"},
    {"key_switch", "SDL keysym", "193", "Switch toolbar button"},
    {"tapzone_1", "a,b,c,u,d,l,r", "abc", "TapZone 1"},
    {"tapzone_2", "a,b,c,u,d,l,r", "ab", "TapZone 2"},
    {"tapzone_3", "a,b,c,u,d,l,r", "bc", "TapZone 3"},
    {"tapzone_4", "a,b,c,u,d,l,r", "a", "TapZone 4"},
    {"tapzone_5", "a,b,c,u,d,l,r", "b", "TapZone 5"},
    {"tapzone_6", "a,b,c,u,d,l,r", "c", "TapZone 6"},
    {nullptr, nullptr, nullptr, nullptr},
};

// The global keys without rotateright, which only the global file sets.
const ConfOption romconf_options[CONF_ROM_OPTION_COUNT + 1] = {
    {"sound", nullptr, ".", nullptr},      {"samplerate", nullptr, ".", nullptr},
    {"core", nullptr, ".", nullptr},       {"z80", nullptr, ".", nullptr},
    {"frameskip", nullptr, ".", nullptr},  {"key_a", nullptr, ".", nullptr},
    {"key_b", nullptr, ".", nullptr},      {"key_c", nullptr, ".", nullptr},
    {"key_up", nullptr, ".", nullptr},     {"key_down", nullptr, ".", nullptr},
    {"key_left", nullptr, ".", nullptr},   {"key_right", nullptr, ".", nullptr},
    {"key_start", nullptr, ".", nullptr},  {"key_mode", nullptr, ".", nullptr},
    {"key_switch", nullptr, ".", nullptr}, {"tapzone_1", nullptr, ".", nullptr},
    {"tapzone_2", nullptr, ".", nullptr},  {"tapzone_3", nullptr, ".", nullptr},
    {"tapzone_4", nullptr, ".", nullptr},  {"tapzone_5", nullptr, ".", nullptr},
    {"tapzone_6", nullptr, ".", nullptr},  {nullptr, nullptr, nullptr, nullptr},
};

static constexpr const char* PROGRAM_NAME = "Quarvel/PocketPC";
// The reader skips '#' lines and turns '\r' into a blank, so files written with this header and
// CRLF line ends load back.
static constexpr const char* FILE_HEADER = "# Quarvel/PocketPC configuration file\r\n\r\n";

// The style must fit the table: the global style builds strings from description and values, which
// are null in the rows of romconf_options.
enum ConfWriter {
  CONF_WRITER_GLOBAL,  // description, values, key = value, blank line per row
  CONF_WRITER_ROM,     // key = value per row
};

// The length leaves out the terminator, and the text need not have one, so slices of a line can be
// copied. Returns null when malloc fails; the caller releases the copy with free.
static char* heap_copy(const char* text, std::size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Works on half-built entries too, since free accepts null. It does not unlink the entry, so the
// caller must have saved its next pointer or not yet have linked it.
static void free_entry(ConfEntry* entry) {
  std::free(entry->key);
  std::free(entry->value);
  delete entry;
}

// Reads one line: at most CONF_LINE_MAX - 1 bytes, up to and including the
// newline. Returns the bytes read (0 when nothing more could be read).
static std::size_t read_line(std::FILE* file, char* line, bool& newline) {
  // No terminator is stored, so bytes of an earlier line may follow the text; callers must go by
  // the returned length.
  std::size_t length = 0;
  newline = false;
  while (length < static_cast<std::size_t>(CONF_LINE_MAX - 1)) {
    const int c = std::getc(file);
    if (c == EOF) break;
    line[length++] = static_cast<char>(c);
    if (c == '\n') {
      newline = true;
      break;
    }
  }
  return length;
}

// Without this the tail of an overlong line would be parsed as a line of its own.
static void skip_rest_of_line(std::FILE* file) {
  int c;
  do {
    c = std::getc(file);
  } while (c != EOF && c != '\n');
}

// Appends to whatever the list already holds. On a duplicate key the earlier entry wins in
// lookups, so a second file does not override the first unless the list is cleared in between.
// After a failure partway, the entries read so far stay in the list.
static int read_file(ConfEntry*& list, const char* path) {
  conf_open_failed = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    // Saved first because the calls that follow may change errno.
    const int error = errno;
    conf_open_failed = 1;
    std::fprintf(stderr, "%s: unable to open conf '%s' for reading: %s\n", PROGRAM_NAME, path,
                 std::strerror(error));
    return -1;
  }
  // Points at the pointer to fill next, either the head or the last entry's next, so an empty list
  // needs no special case.
  ConfEntry** tail = &list;
  while (*tail != nullptr) tail = &(*tail)->next;

  char line[CONF_LINE_MAX];
  int line_number = 0;
  for (;;) {
    bool newline = false;
    std::size_t length = read_line(file, line, newline);
    // A blank line still has its newline and so a length of at least 1; 0 means end of file or a
    // read error, which ferror tells apart after the loop.
    if (length == 0) break;
    ++line_number;
    // A line whose newline is the last byte that fits is still accepted.
    if (!newline && length == static_cast<std::size_t>(CONF_LINE_MAX - 1)) {
      std::fprintf(stderr, "%s: line %d too long in conf file, ignoring.\n", PROGRAM_NAME, line_number);
      skip_rest_of_line(file);
      continue;
    }
    if (newline) --length;
    // The line's text ends at a NUL byte, as any C string does.
    length = strnlen(line, length);
    // With '\r' made a blank, the trim below removes CRLF ends along with trailing blanks. Tabs
    // are not trimmed.
    for (std::size_t i = 0; i < length; ++i)
      if (line[i] == '\r') line[i] = ' ';
    while (length > 0 && line[length - 1] == ' ') --length;
    std::size_t start = 0;
    while (start < length && line[start] == ' ') ++start;
    // The length test must come first: on a blank line, line[start] lies past the text. A '#' or
    // ';' further along is part of the value.
    if (start == length || line[start] == '#' || line[start] == ';') continue;

    ConfEntry* entry = new (std::nothrow) ConfEntry{};
    if (entry == nullptr) {
      std::fprintf(stderr, "%s: Out of memory adding to conf\n", PROGRAM_NAME);
      std::fclose(file);
      return -1;
    }
    const char* text = line + start;
    const std::size_t text_length = length - start;
    // The first '=' splits the line, so "a = b = c" gives key "a" and value "b = c". A line
    // without one ends the whole load with -1.
    const char* equals = static_cast<const char*>(std::memchr(text, '=', text_length));
    if (equals == nullptr) {
      std::fprintf(stderr, "%s: line %d not understood in conf file\n", PROGRAM_NAME, line_number);
      delete entry;
      std::fclose(file);
      return -1;
    }
    // For "key_a = 194" the '=' is at index 6, the key shrinks to 5 characters, and the value
    // starts at index 8. Trailing blanks of the value went with the line's.
    std::size_t key_length = static_cast<std::size_t>(equals - text);
    while (key_length > 0 && text[key_length - 1] == ' ') --key_length;
    const char* value = equals + 1;
    const char* end = text + text_length;
    while (value < end && *value == ' ') ++value;
    entry->key = heap_copy(text, key_length);
    // Null here means that either copy failed. An empty value is not an error, as it is copied as
    // a one-byte string.
    entry->value = entry->key ? heap_copy(value, static_cast<std::size_t>(end - value)) : nullptr;
    if (entry->value == nullptr) {
      std::fprintf(stderr, "%s: Out of memory building conf\n", PROGRAM_NAME);
      free_entry(entry);
      std::fclose(file);
      return -1;
    }
    *tail = entry;
    // The new entry's next is null from its initialisation, so the list stays terminated and keeps
    // the file's order.
    tail = &entry->next;
  }

  if (std::ferror(file)) {
    const int error = errno;
    std::fprintf(stderr, "%s: error whilst reading conf: %s\n", PROGRAM_NAME, std::strerror(error));
    std::fclose(file);
    return -1;
  }
  if (std::fclose(file) != 0) {
    std::fprintf(stderr, "%s: error whilst reading conf: %s\n", PROGRAM_NAME, std::strerror(errno));
    return -1;
  }
  return 0;
}

// Keys compare without regard to case. A list entry beats the table's default, and null comes back
// only when neither exists. The result still belongs to the list or table: a pointer into the list
// dies when that key is set again or the list is cleared.
static const char* lookup(const ConfEntry* list, const ConfOption* table, const char* key) {
  conf_open_failed = 0;
  for (const ConfEntry* e = list; e != nullptr; e = e->next)
    if (strcasecmp(e->key, key) == 0) return e->value;
  for (const ConfOption* row = table; row->key != nullptr; ++row)
    if (strcasecmp(row->key, key) == 0 && row->default_value != nullptr) return row->default_value;
  std::printf("Warning: invalid option '%s' requested.\n", key);
  return nullptr;
}

// Changes the first match in place. The key is not checked against the option table, so an unknown
// one is accepted and can be looked up, but is never saved.
static int assign(ConfEntry*& list, const char* key, const char* value) {
  conf_open_failed = 0;
  for (ConfEntry* e = list; e != nullptr; e = e->next) {
    if (strcasecmp(e->key, key) != 0) continue;
    // Copying before freeing keeps the old value if memory runs out, and lets the caller pass the
    // current value itself.
    char* copy = heap_copy(value, std::strlen(value));
    if (copy == nullptr) return -1;
    std::free(e->value);
    e->value = copy;
    return 0;
  }
  ConfEntry* entry = new (std::nothrow) ConfEntry{};
  if (entry == nullptr) return -1;
  entry->key = heap_copy(key, std::strlen(key));
  entry->value = heap_copy(value, std::strlen(value));
  if (entry->key == nullptr || entry->value == nullptr) {
    free_entry(entry);
    return -1;
  }
  entry->next = list;
  list = entry;
  return 0;
}

// Walks the table, not the list: each known key is written once, in table order, with its default
// if unset. With an empty list the global file gets "frameskip = 3". Unknown keys and comments of
// a loaded file are not carried over.
static int write_file(const ConfEntry* list, const ConfOption* table, ConfWriter style, const char* path) {
  std::string text = FILE_HEADER;
  for (const ConfOption* row = table; row->key != nullptr; ++row) {
    const char* value = lookup(list, table, row->key);
    if (style == CONF_WRITER_GLOBAL) {
      text += std::string("# ") + row->description + "\r\n# values: " + row->values + "\r\n";
      text += std::string(row->key) + " = " + (value ? value : "") + "\r\n\r\n";
    } else {
      text += std::string(row->key) + " = " + (value ? value : "") + "\r\n";
    }
  }
  conf_open_failed = 0;
  switch (safe_file_write(path, text.data(), text.size())) {
    case SAFE_FILE_OK:
      return 0;
    case SAFE_FILE_CREATE_FAILED:
      std::fprintf(stderr, "%s: unable to open conf '%s' for writing: %s\n", PROGRAM_NAME, path,
                   std::strerror(errno));
      return -1;
    case SAFE_FILE_WRITE_FAILED:
      break;
  }
  std::fprintf(stderr, "%s: error whilst writing conf: %s\n", PROGRAM_NAME, std::strerror(errno));
  return -1;
}

// Leaves the head null, so the list can be loaded again and a second clear does nothing.
static void clear(ConfEntry*& list) {
  conf_open_failed = 0;
  while (list != nullptr) {
    ConfEntry* next = list->next;
    free_entry(list);
    list = next;
  }
}

int conf_load(const char* path) { return read_file(conf_list, path); }
const char* conf_get(const char* key) { return lookup(conf_list, conf_options, key); }
int conf_set(const char* key, const char* value) { return assign(conf_list, key, value); }
int conf_save(const char* path) { return write_file(conf_list, conf_options, CONF_WRITER_GLOBAL, path); }
void conf_clear() { clear(conf_list); }

int romconf_load(const char* path) { return read_file(romconf_list, path); }
// A known key that is not set gives the table's "." rather than null, and romconf_save writes that
// "." out as the value.
const char* romconf_get(const char* key) { return lookup(romconf_list, romconf_options, key); }
int romconf_set(const char* key, const char* value) { return assign(romconf_list, key, value); }
int romconf_save(const char* path) { return write_file(romconf_list, romconf_options, CONF_WRITER_ROM, path); }
void romconf_clear() { clear(romconf_list); }
