// The flyby program: a body flying past a fixed star, run on the program thread.
#pragma once

struct RtString;

// The program's variables, allocated once from the variable storage pool.
struct FlybyVariables {
    float* t;
    float* dt;
    float* x;
    float* y;
    float* vx;
    float* vy;
    float* m;
    float* k;
    float* r;
    float* ax;
    float* ay;
    RtString* answer;
};

// nullptr until the program has allocated its variables.
const FlybyVariables* flyby_variables();

// The program's extended-precision helpers: both raise error 5 and give 0 where the result
// is not a real number.
long double power(long double base, long double exponent);
long double square_root(double value);

// The program's event hook for the line editor; its body is empty.
void program_event_procedure();

[[noreturn]] void flyby_program();
