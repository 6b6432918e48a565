// Program variables as text for reports: a single-precision value as the shortest decimal
// that reads back to the same single, followed by its bit pattern, e.g. "4120 (0x4580c000)".
#pragma once

#include <string>

std::string format_single(float value);
