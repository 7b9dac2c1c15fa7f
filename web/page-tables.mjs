// The web host's tables, for the page: written by pc_web_tables
// (pc/hosts/web/page_tables.cpp) from programs.txt, pc/web/drive_names.h,
// pc/web/keymap.h and the settings' table (pc/config.h); not to be edited
// here (cmake --build build --target web-tables writes it again, and
// WebPage.TablesCurrent checks it).

// The programs, in programs.txt's order: the page runs no other.
export const kPrograms = Object.freeze(['fraktal', 'palshow', 'diashow', 'unkraut', 'ringe']);

// The names drive C: takes: a base of up to kDosBaseMost characters and an
// optional extension of 1 to kDosExtensionMost after a dot, each of
// kDosNameChars, the base none of kDosDevices in any case.
export const kDosBaseMost = 8;
export const kDosExtensionMost = 3;
export const kDosNameChars = '!#$%&\'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{}~\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4\u00C5\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00DF';
export const kDosDevices = Object.freeze(['CON', 'PRN', 'AUX', 'NUL', 'COM1', 'COM2', 'COM3', 'COM4', 'LPT1', 'LPT2', 'LPT3']);

// The keys the web host takes by their names (KeyboardEvent.key); any other
// key reaches the PC only as the character it types.
export const kKeyNames = Object.freeze(['Escape', 'Enter', 'Tab', 'Backspace', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', 'Pause', 'Cancel']);

// The processors (PC_SPEED) and the scalings (PC_SCALE), in the settings'
// order.
export const kSpeeds = Object.freeze(['max', '386', '486', 'pentium']);
export const kScales = Object.freeze(['sharp', 'pixel', 'smooth', 'crt']);
