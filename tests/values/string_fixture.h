// A fresh string system for every test, and small helpers to read and make strings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "support/message_boxes.h"
#include "values/rt_string.h"

inline std::string text_of(const RtString* s) {
    return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

inline size_t heap_offset(const RtString* s) {
    return static_cast<size_t>(s->data - string_heap.start);
}

inline int32_t area_offset(const RtString* s) {
    return static_cast<int32_t>(s->data - permanent_area.start);
}

// A read-only temporary over the text of a std::string (which must outlive it).
inline RtString* literal(const std::string& text) {
    return string_temp_from_literal(text.data(), static_cast<int32_t>(text.size()));
}

// A non-temporary heap string holding text, made the way the program makes its variables.
inline RtString* heap_variable(const std::string& text) {
    RtString* s = string_new(0, false);
    string_assign(s, literal(text));
    return s;
}

// A temporary heap string holding text (it owns its storage, so consumers may reuse it).
inline RtString* heap_temporary(const std::string& text) {
    RtString* s = string_new(static_cast<int32_t>(text.size()), true);
    if (!text.empty()) std::memcpy(s->data, text.data(), text.size());
    return s;
}

class StringTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_scripted_boxes();
        init_string_system();
        clear_conventional_memory();
        init_permanent_area();
    }
};
