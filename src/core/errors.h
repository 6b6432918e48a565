// Error raising, statement checkpoints and message boxes.
//
// Runtime operations never stop the program themselves: they record an error code with
// raise_error and return. The program thread notices it at the next checkpoint, where the
// user is asked whether to continue. Critical codes end the process at once.
#pragma once

#include <atomic>
#include <cstdint>

// Shared words. Any thread may raise an error; only the program thread reports it.
extern std::atomic<int32_t> event_pending;
extern std::atomic<int32_t> pending_error;
extern std::atomic<uint8_t> paused;
extern std::atomic<int32_t> checkpoints_suspended;
extern double current_line_label;  // program thread only

// Arguments of the last checkpoint that found an error.
struct CheckpointArguments {
    uint32_t source_line;
    uint32_t value;
    const char* location;
};
extern CheckpointArguments last_checkpoint;

// Message box styles and answers.
constexpr uint32_t MB_OK_ONLY = 0x0000;
constexpr uint32_t MB_YES_NO = 0x0004;
constexpr uint32_t MB_SYSTEM_MODAL = 0x1000;
constexpr int BUTTON_OK = 1;
constexpr int BUTTON_YES = 6;
constexpr int BUTTON_NO = 7;

// True for the codes that end the process from raise_error itself.
bool is_critical_error(int32_t code);
// Title and text of a critical code's box; false for other codes.
bool critical_error_texts(int32_t code, const char** title, const char** text);
// The table text of a reported code; "Unprintable error" for unlisted codes.
const char* error_message(int32_t code);

int32_t raise_error(int32_t code);
void run_checkpoint(uint32_t source_line, uint32_t value, const char* location);
void report_error();
[[noreturn]] void park_program_thread();

// A modal box owned by the program's window once it exists; returns the button pressed.
int show_message_box(const char* text, const char* title, uint32_t style);
void show_alert(const char* text);
void show_alert_number(int32_t n);

// The key-trap table of the event dispatch: entries 1-31, none has a handler here.
struct KeyTrap {
    int32_t handler;
    uint8_t switched_on;
    int32_t pending;
};
extern KeyTrap key_traps[32];
void dispatch_events();
