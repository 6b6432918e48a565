// The program's own end: "Press any key to continue" on the bottom row, a key, then the stop.
#pragma once

[[noreturn]] void end_program();
