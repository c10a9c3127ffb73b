#pragma once

// How the physical keyboard is shared between the terminal view and the host.
// Standard: the view keeps Ctrl+A (select all) and Ctrl+V (paste); Ctrl and Alt reach the host
// on letters only (Ctrl+letter as its control character, Alt+letter as ESC and the upper-case
// letter). Terminal: every Ctrl and Alt combination goes to the host as xterm sends it (Alt puts
// ESC before the key as typed, case kept) and the view's own keys move to Ctrl+Shift+C, Ctrl+Shift+V,
// Ctrl+Shift+A and Shift+Insert.
enum class KeyboardMode { Standard, Terminal };
