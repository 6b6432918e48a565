// The keyboard line editor behind the program's input statement: reads one line, validates
// it against the targets' types after every key and stores the fields into the targets at
// once, so a key that would make the line invalid is taken back immediately.
//
// The caller fills input_types and input_targets (input/field_validation.h), entries 1 to
// count, before each call.
#pragma once

#include <cstdint>

#include "input/field_validation.h"

// The longest line that can be typed.
constexpr int32_t INPUT_LINE_LIMIT = 255;

// The program's event hook, called while the editor waits for a key.
using InputEventHook = void (*)();
void set_input_event_hook(InputEventHook hook);

// Reads one line into targets 1 ... count; with new_line the cursor moves to the start of the
// next line when Enter is pressed. Returns at once, restoring nothing, when the program is
// shutting down. Program thread only.
void input_line(int32_t count, bool new_line);
