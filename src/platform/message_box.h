// Modal message boxes. The runtime shows them from any thread while the window thread runs
// the window library. Tests replace the real dialog with a handler that scripts the answers.
#pragma once

#include <cstdint>

// style: 0x0004 asks Yes/No (else OK only); 0x1000 is system-modal. Returns 1 (OK), 6 (Yes)
// or 7 (No). The text is code page 437 bytes, lines separated by '\n'.
using MessageBoxHandler = int (*)(const char* text, const char* title, uint32_t style,
                                  unsigned long owner_window);

// nullptr restores the real X11 dialog.
void set_message_box_handler(MessageBoxHandler handler);
int platform_message_box(const char* text, const char* title, uint32_t style,
                         unsigned long owner_window);

// The window layer records the program's window here once it exists (0 = none).
void set_message_box_owner(unsigned long window);
unsigned long message_box_owner();

// The real dialog on its own X connection; callable from any thread, one box at a time. Falls
// back to a "title: text" line on standard error when no display can be opened (or the display
// goes away while the box is up) and then answers OK, or No for a Yes/No box.
int x11_message_box(const char* text, const char* title, uint32_t style,
                    unsigned long owner_window);
