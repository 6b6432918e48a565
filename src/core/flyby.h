// The flyby program, run on the program thread.
#pragma once

void flyby_program();
