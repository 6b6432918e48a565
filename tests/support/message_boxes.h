// Scripted message boxes for tests: every box is recorded (and echoed to standard error, so
// death tests can match it) and answered from a queue of answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/message_box.h"

struct ShownBox {
    std::string text;
    std::string title;
    uint32_t style;
    unsigned long owner;
};

struct ScriptedBoxes {
    std::mutex lock;
    std::vector<ShownBox> shown;
    std::deque<int> answers;  // empty: OK for OK boxes, Yes for Yes/No boxes
};

inline ScriptedBoxes& scripted_boxes() {
    static ScriptedBoxes boxes;
    return boxes;
}

inline int answer_scripted_box(const char* text, const char* title, uint32_t style,
                               unsigned long owner) {
    ScriptedBoxes& boxes = scripted_boxes();
    std::lock_guard<std::mutex> guard(boxes.lock);
    boxes.shown.push_back({text ? text : "", title ? title : "", style, owner});
    std::fprintf(stderr, "BOX[%s|%s|%#x]\n", title ? title : "", text ? text : "", style);
    std::fflush(stderr);
    if (!boxes.answers.empty()) {
        int answer = boxes.answers.front();
        boxes.answers.pop_front();
        return answer;
    }
    return (style & 0xF) == 4 ? 6 : 1;
}

// Installs the scripted handler and clears the record; use in SetUp.
inline void use_scripted_boxes(std::deque<int> answers = {}) {
    ScriptedBoxes& boxes = scripted_boxes();
    {
        std::lock_guard<std::mutex> guard(boxes.lock);
        boxes.shown.clear();
        boxes.answers = std::move(answers);
    }
    set_message_box_handler(answer_scripted_box);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}
