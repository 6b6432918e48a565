/*
 * Keeps the shared error and pause words, maps error codes to box texts, and runs the checkpoint
 * that either reports a pending error or dispatches pending events. raise_error only records the
 * first code and marks an event pending, except for critical codes, which show a box and end the
 * process at once. run_checkpoint then waits out a pause and goes on to report_error or
 * dispatch_events. report_error asks Yes or No: No requests the stop and parks the program thread
 * for good, and Yes clears the code so that the program goes on.
 */
#include "core/errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/event_timers.h"
#include "core/stop.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/time.h"

std::atomic<int32_t> event_pending{0};
std::atomic<int32_t> pending_error{0};
std::atomic<uint8_t> paused{0};
std::atomic<int32_t> checkpoints_suspended{0};
double current_line_label = 0;
CheckpointArguments last_checkpoint{0, 0, nullptr};
KeyTrap key_traps[32];

namespace {

struct Message {
    int32_t code;
    const char* text;
};

// Codes that are missing from this table, such as 11, 15 and 21, get "Unprintable error" from
// error_message.
constexpr Message MESSAGES[] = {
    {1, "NEXT without FOR"},
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {8, "Label not defined"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {12, "Illegal in direct mode"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {17, "Cannot continue"},
    {18, "Function not defined"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {26, "FOR without NEXT"},
    {27, "Out of paper"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {33, "Duplicate label"},
    {35, "Subprogram not defined"},
    {37, "Argument-count mismatch"},
    {38, "Array not defined"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {258, "Invalid handle"},
    {300, "Memory region out of range"},
    {301, "Invalid size"},
    {302, "Source memory region out of range"},
    {303, "Destination memory region out of range"},
    {304, "Source and destination memory regions out of range"},
    {305, "Source memory has been freed"},
    {306, "Destination memory has been freed"},
    {307, "Memory already freed"},
    {308, "Memory has been freed"},
    {309, "Memory not initialized"},
    {310, "Source memory not initialized"},
    {311, "Destination memory not initialized"},
    {312, "Source and destination memory not initialized"},
    {313, "Source and destination memory have been freed"},
};

// These are indexed by code minus 502: code 502 gives "#2" and code 518, the 17th entry, gives
// "#18".
constexpr const char* CRITICAL_TITLES[] = {
    "Critical Error #2",  "Critical Error #3",  "Critical Error #4",  "Critical Error #5",
    "Critical Error #6",  "Critical Error #7",  "Critical Error #8",  "Critical Error #9",
    "Critical Error #10", "Critical Error #11", "Critical Error #12", "Critical Error #13",
    "Critical Error #14", "Critical Error #15", "Critical Error #16", "Critical Error #17",
    "Critical Error #18",
};

}  // namespace

// Either out pointer may be null, so that is_critical_error can ask only whether a code is
// critical.
bool critical_error_texts(int32_t code, const char** title, const char** text) {
    const char* t = nullptr;
    const char* x = nullptr;
    if (code == 11) {
        t = "Critical Error";
        x = "Division by zero";
    } else if (code == 256) {
        t = "Critical Error";
        x = "Out of stack space";
    } else if (code == 257) {
        t = "Critical Error #1";
        x = "Out of memory";
    } else if (code >= 502 && code <= 518) {
        t = CRITICAL_TITLES[code - 502];
        x = "Out of memory";
    } else if ((code >= 259 && code <= 263) || code == 270 || code == 271) {
        // Critical in the runtime's list, but raised only by operations this system lacks.
        t = "Critical Error";
        x = "Unprintable error";
    } else {
        return false;
    }
    if (title) *title = t;
    if (text) *text = x;
    return true;
}

bool is_critical_error(int32_t code) {
    return critical_error_texts(code, nullptr, nullptr);
}

const char* error_message(int32_t code) {
    for (const Message& m : MESSAGES)
        if (m.code == code) return m.text;
    return "Unprintable error";
}

int32_t raise_error(int32_t code) {
    const char* title;
    const char* text;
    // The process ends here, so a critical code never becomes pending and never reaches a
    // checkpoint.
    if (critical_error_texts(code, &title, &text)) {
        show_message_box(text, title, MB_SYSTEM_MODAL | MB_OK_ONLY);
        exit_process(0);
    }
    int32_t current = pending_error.load();
    // The first error recorded is kept until it is reported, and a later code only gets that first
    // code back.
    if (current != 0) return current;
    // Zero and negative codes are recorded as 5, so a pending value of 0 always means that no
    // error is pending.
    if (code <= 0) code = 5;
    pending_error.store(code);
    event_pending.store(1);
    return code;
}

void run_checkpoint(uint32_t source_line, uint32_t value, const char* location) {
    // While checkpoints are suspended, nothing is cleared and neither errors nor events are
    // handled.
    if (checkpoints_suspended.load() != 0) return;
    event_pending.store(0);
    // A pause holds the program thread here in 10 ms steps, and a shutdown during the wait parks
    // it and does not return.
    while (paused.load() || shutting_down.load()) {
        if (shutting_down.load()) park_program_thread();
        sleep_ms(10);
    }
    if (pending_error.load() != 0) {
        last_checkpoint = {source_line, value, location};
        report_error();
    } else {
        dispatch_events();
    }
}

void report_error() {
    int32_t code = pending_error.load();
    // Codes 300 to 313 are reported with a critical title, without the Continue question, and end
    // the process. All other codes ask whether to go on.
    bool critical = code >= 300 && code <= 313;
    const char* message = error_message(code);
    // A non-zero value passed to the checkpoint takes the place of the source line, and only then
    // is the checkpoint's location used in the text.
    uint32_t line =
        last_checkpoint.value != 0 ? last_checkpoint.value : last_checkpoint.source_line;
    const char* location = last_checkpoint.value != 0 && last_checkpoint.location
                               ? last_checkpoint.location
                               : "main module";
    const char* tail = critical ? "" : "\nContinue?";
    // The first snprintf calls only measure the length, so that each buffer is allocated one byte
    // longer for its terminator.
    int text_len =
        std::snprintf(nullptr, 0, "Line: %u (in %s)\n%s%s", line, location, message, tail);
    const char* prefix = critical ? "Critical Error #" : "Unhandled Error #";
    int title_len = std::snprintf(nullptr, 0, "%s%u", prefix, static_cast<uint32_t>(code));
    char* text = text_len >= 0 ? static_cast<char*>(std::malloc(text_len + 1)) : nullptr;
    char* title = title_len >= 0 ? static_cast<char*>(std::malloc(title_len + 1)) : nullptr;
    if (!text || !title) exit_process(0);
    std::snprintf(text, text_len + 1, "Line: %u (in %s)\n%s%s", line, location, message, tail);
    std::snprintf(title, title_len + 1, "%s%u", prefix, static_cast<uint32_t>(code));

    if (critical) {
        show_message_box(text, title, MB_OK_ONLY);
        exit_process(0);
    }
    int answer = show_message_box(text, title, MB_SYSTEM_MODAL | MB_YES_NO);
    std::free(text);
    std::free(title);
    // Answering No requests the stop, wakes the runtime loop so that it sees the request, and
    // leaves the program thread parked, so the error stays pending.
    if (answer == BUTTON_NO) {
        stop_requested.store(1);
        wake_runtime_loop();
        park_program_thread();
    }
    // Answering Yes clears the code, so that the program goes on after the checkpoint and later
    // errors can be recorded again.
    pending_error.store(0);
}

void park_program_thread() {
    // Sets the program's bit in parked_threads so the stop sequence can see that this thread has
    // stopped.
    parked_threads.fetch_or(PARKED_PROGRAM);
    while (!shutting_down.load()) sleep_ms(16);
    // After shutting_down is seen, the thread keeps sleeping and is never released.
    for (;;) sleep_ms(16);
}

int show_message_box(const char* text, const char* title, uint32_t style) {
    return platform_message_box(text, title, style, message_box_owner());
}

void show_alert(const char* text) {
    // Unlike show_message_box, the alert passes owner 0.
    platform_message_box(text, "Alert", MB_OK_ONLY, 0);
}

void show_alert_number(int32_t n) {
    char buffer[100];
    std::memset(buffer, 0, sizeof buffer);
    std::snprintf(buffer, sizeof buffer, "%d", n);
    show_alert(buffer);
}

void dispatch_events() {
    // Button events of input devices of kind 1: no such device is ever registered here.
    for (int i = 1; i <= 31; ++i) {
        // Entry 0 of the table is never looked at.
        KeyTrap& trap = key_traps[i];
        if (trap.handler != 0 && trap.switched_on && trap.pending > 0) {
            // Each pass handles one pending press per trap and counts it down, so three pending
            // presses need three checkpoints.
            trap.pending -= 1;
            call_event_handler(trap.handler);
        }
    }
    for (EventTimer& timer : event_timers) {
        if (timer.handler != 0 && timer.switched_on && timer.pending == 1) {
            // State 2 marks the handler as running, so a scan does not fire the timer again until
            // the handler returns and the state goes back to 0.
            timer.pending = 2;
            call_event_handler(timer.handler);
            timer.pending = 0;
        }
    }
}
