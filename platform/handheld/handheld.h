// The handheld's platform, standing in on a desktop with SDL 1.2.
//
// The program is written for a Pocket PC: Windows CE's file dialog, GAPI's
// direct access to the 240x320 portrait panel, and an SDL port that shows a
// full-screen 320x240 mode on that panel turned a quarter turn, turns the
// stylus and the arrow keys to match and hands the application buttons over
// as key symbols 193 to 197. This layer supplies all of that on the real SDL
// library:
//
//   - the panel is one 240x320 RGB565 frame buffer (handheld_begin_draw),
//     shown upright at twice its size in an ordinary desktop window;
//   - each mode set returns a screen surface that the layer owns; a flip or
//     a rectangle update copies the surface into the panel (a landscape one
//     turned by display_panel_index for the mode's VIDEO_ROTATE_RIGHT flag)
//     and shows the panel;
//   - events come from an optional event script and from SDL, and are turned
//     into what the handheld port delivers (handheld_poll_event);
//   - GetOpenFileNameW answers with the cartridge named on the command line,
//     or with what the user picks in a chooser drawn on the panel;
//   - handheld_startup does what the handheld's start-up code does before
//     the program's own entry, qvlpc_main.
//
// The front-end includes sdl_port.h, which sends its SDL calls here; the
// layer's own files include this header and the real <SDL.h>.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// ---- The program's entry --------------------------------------------------

// The program's own entry, defined by the application: called with the
// program's directory current, it returns the exit status.
int qvlpc_main();

// The platform's start-up, in this order: remembers the launch directory
// (where the chooser starts); takes the optional cartridge argument, made
// absolute against the launch directory, as the file dialog's answer; makes
// the executable's own directory current (the data files and "qvlpc.cfg" lie
// there); and loads the event script that QVLPC_EVENT_SCRIPT names. Returns
// 0, or -1 after printing the cause on stderr (a usage error, a path of 260
// bytes or more, a directory that cannot be read or entered, a bad script).
int handheld_startup(int argc, char** argv);

// ---- Display ----------------------------------------------------------------

// The mode flag of the handheld's SDL port that turns a 320x240 mode the
// other way round onto the panel.
inline constexpr Uint32 VIDEO_ROTATE_RIGHT = 0x00010000;

// SDL_SetVideoMode: 240x320 (portrait) or 320x240 (landscape) at 16 bits,
// any other flags ignored (the window is never full-screen). Returns the
// layer's surface for that shape, cleared, with rows of exactly 480 or 640
// bytes; the first call opens the window. Null, with the cause for
// SDL_GetError, for any other mode or when SDL's video cannot be set up.
SDL_Surface* handheld_set_video_mode(int width, int height, int bpp, Uint32 flags);

// SDL_Flip: copies the whole current screen surface into the panel and
// shows it. -1 for a surface that is not the current screen.
int handheld_flip(SDL_Surface* screen);

// SDL_UpdateRect: copies the rectangle (all zero: the whole surface; cut to
// the surface) of the current screen surface into the panel and shows it.
void handheld_update_rect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);

// SDL_FreeSurface: frees surfaces the program made itself; the layer's
// screen surfaces stay, as the handheld port leaves the display alone.
void handheld_free_surface(SDL_Surface* surface);

// SDL_Quit: writes the panel to the PNG file that QVLPC_QUIT_PNG names, if
// any, lets go of the layer's surfaces and the window, and quits SDL.
void handheld_quit();

// GAPI's GXBeginDraw and GXEndDraw: the panel's 240x320 RGB565 pixels (480
// bytes a row), null until a mode set has opened the display; the end shows
// the panel.
uint16_t* handheld_begin_draw();
void handheld_end_draw();

// Writes the panel as a 240x320 PNG file. 0, or -1 when it cannot be written.
int handheld_write_panel_png(const char* path);

// ---- Events -----------------------------------------------------------------

// SDL_PollEvent, as the handheld port delivers events: script events first,
// then SDL's. Of the mouse only the left button's presses and releases pass,
// as the stylus, with their position turned from window pixels into panel
// pixels and, in the landscape mode, into landscape screen coordinates. Key
// symbols go through handheld_translate_key, on presses and releases alike.
// Focus, quit and other events pass unchanged; exposures only show the
// panel again. A null event only asks whether one is waiting.
int handheld_poll_event(SDL_Event* event);

// The fixed table of PC keys that stand for the handheld's application
// buttons: Escape 193 (the panel key), z 194, x 195, c 196 (A, B, C), Tab
// 197 (Mode). Every other symbol, Return (13) and the arrows included, is
// returned as it is.
int32_t handheld_translate_key(int32_t sym);

// How the panel is shown: upright (the portrait mode) or turned, one way or
// the other (the landscape mode without and with VIDEO_ROTATE_RIGHT).
enum HandheldTurn : uint8_t { HANDHELD_UPRIGHT, HANDHELD_TURN_LEFT, HANDHELD_TURN_RIGHT };

// A stylus position in window pixels (the window is twice the panel's size)
// as the program sees it: panel pixels when upright, landscape screen
// coordinates when turned. Positions beyond the window are held to its edge.
void handheld_stylus_position(HandheldTurn turn, uint16_t window_x, uint16_t window_y, uint16_t* x, uint16_t* y);

// The other way, for event scripts that tap a place: the window pixel at
// the top-left of the 2x2 that shows panel pixel (x, y) when upright, or
// landscape (x, y) when turned.
void handheld_window_position(HandheldTurn turn, uint16_t x, uint16_t y, uint16_t* window_x, uint16_t* window_y);

// Event-poll rounds: the number of handheld_poll_event calls that found no
// event, which is the main loop's iteration count.
uint32_t handheld_poll_round();

// The event script. One line each, fields separated by spaces; blank lines
// and lines starting with '#' are skipped:
//
//   ROUND down KEY      a key press; KEY is an SDL key number or a name:
//   ROUND up KEY        escape, return, tab, backspace, space, up, down, left,
//                       right, pageup, pagedown, home, end, or one letter or
//                       digit (its own symbol); the key goes through the same
//                       translation as a real key
//   ROUND press X Y     the left button (the stylus) pressed or released at
//   ROUND release X Y   window pixel (X, Y), X 0-479, Y 0-639
//   ROUND focus lost    the window loses or regains the input focus
//   ROUND focus gained  (SDL_ACTIVEEVENT, state SDL_APPINPUTFOCUS)
//   ROUND quit          the window is closed (SDL_QUIT)
//   ROUND png PATH      writes the panel to PATH as the round begins
//
// ROUND is the event-poll round in which the line takes effect: its events
// come, in the order of the file, from the round's first polls, before any of
// SDL's; a round already past when the script is set takes effect at once.
// Setting a script starts the count of rounds again from 0. Returns 0, or -1
// with the line number and cause in error.
int handheld_script_set(const std::string& text, std::string& error);
int handheld_script_load(const char* path, std::string& error);

// ---- File dialog --------------------------------------------------------------

// Windows CE's wide characters: the path units carry one byte each, so a
// path's bytes come back unchanged when the low byte of each unit is kept.
using WCHAR = char16_t;

inline constexpr uint32_t OFN_EXPLORER = 0x80000;

// The file dialog's record, with the handheld's fields in their order (76
// bytes there). The chooser reads lpstrFilter (description and pattern
// pairs, the pair nFilterIndex or the first), lpstrFile and nMaxFile,
// lpstrTitle and lpstrInitialDir; it fills lpstrFile, nFileOffset and
// nFileExtension.
struct OPENFILENAMEW {
  uint32_t lStructSize;
  void* hwndOwner;
  void* hInstance;
  const WCHAR* lpstrFilter;
  WCHAR* lpstrCustomFilter;
  uint32_t nMaxCustFilter;
  uint32_t nFilterIndex;
  WCHAR* lpstrFile;
  uint32_t nMaxFile;
  WCHAR* lpstrFileTitle;
  uint32_t nMaxFileTitle;
  const WCHAR* lpstrInitialDir;
  const WCHAR* lpstrTitle;
  uint32_t Flags;
  uint16_t nFileOffset;
  uint16_t nFileExtension;
  const WCHAR* lpstrDefExt;
  intptr_t lCustData;
  void* lpfnHook;
  const WCHAR* lpTemplateName;
};

// Puts the chosen path into lpstrFile, one byte a unit and a terminating 0,
// and returns 1; returns 0 when cancelled or when no path fits. The answer
// is the cartridge named on the command line when there is one; otherwise
// the user picks a file in the chooser, drawn on the panel in the portrait
// layout (chooser_layout.h): directories and the files that match the
// filter, chosen with Up and Down, PageUp and PageDown (or Left and Right),
// Home and End or the mouse wheel, Return to open, Backspace for the parent
// directory, Escape or closing the window to cancel; or with the stylus: a
// tap selects an entry, a tap on the selected entry opens it, and the
// buttons along the bottom go back, page up and down, open and cancel. A
// path of nMaxFile bytes or more is refused with a message and the chooser
// stays open.
int GetOpenFileNameW(OPENFILENAMEW* dialog);

// The chooser's starting directory when the record names none (the start-up
// sets the launch directory), and the command line's answer (empty: none).
void handheld_set_chooser_dir(const std::string& dir);
void handheld_set_dialog_answer(const std::string& path);

// The chooser's listing of dir: "../" first (except at the root), then the
// directories (with a '/' after the name), then the regular files whose name
// matches one of the ';'-separated patterns ('*' and '?', any letter case);
// names starting with '.' are left out; each group sorted by name without
// regard to letter case. False when dir cannot be read.
bool handheld_chooser_list(const std::string& dir, const std::string& patterns, std::vector<std::string>& entries);
