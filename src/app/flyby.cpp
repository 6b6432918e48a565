// The flyby program, statement by statement. Every source line stores its label and runs the
// checkpoint when an event is pending; every statement is followed by the checkpoint. Numbers
// are evaluated in extended precision and rounded to single only when stored.
#include "app/flyby.h"

#include <cmath>

#include "app/program_end.h"
#include "app/startup.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/stop.h"
#include "files/hand_off.h"
#include "graphics/circle.h"
#include "graphics/flood_fill.h"
#include "input/line_input.h"
#include "platform/fpu.h"
#include "screen/clear_screen.h"
#include "screen/coordinates.h"
#include "screen/palette.h"
#include "screen/pixels.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"
#include "values/rt_string.h"

namespace {

// Set on the first run only, so extended precision is requested once per process and a second call
// of flyby_program leaves the FPU alone.
bool fpu_prepared = false;
// Entered once and kept across calls of flyby_program; the event procedure opens and closes its
// own scope instead.
ScopeRecord* main_scope = nullptr;
// The program's variables live in the variable pool, and their addresses are kept here;
// flyby_variables hands them out only once allocate_variables has run.
FlybyVariables variables{};
bool variables_allocated = false;
// The temporary mark taken when the program starts: every statement releases its temporaries back
// down to it.
int32_t mark = 0;

// Type codes handed to the line input along with the target address: the first for a
// single-precision variable (m), the second for a string (answer).
constexpr uint32_t SINGLE_TYPE = 0x20000020;
constexpr uint32_t STRING_TYPE = 0x40000000;

// A floating-point exception signal becomes runtime error 11.
void on_arithmetic_fault(int) {
    raise_error(11);
}

// With no event pending, a statement costs only this one atomic load.
void checkpoint(uint32_t line) {
    if (event_pending.load()) run_checkpoint(line, 0, nullptr);
}

// The label is stored before the checkpoint runs, so the checkpoint sees the label of the line it
// stops on.
void line_start(uint32_t line, double label) {
    current_line_label = label;
    checkpoint(line);
}

// The print pattern: the text goes through a permanent string, then a new line.
void print_text(uint32_t line, const char* text, int32_t length) {
    RtString* s = string_new(0, false);
    string_assign(s, string_temp_from_literal(text, length));
    // While an error is pending, the output is skipped, but the string is still freed and the
    // temporaries released.
    if (pending_error.load() == 0) {
        prepare_print(s);
        print_string(s, false);
        print_string(empty_string, true);
    }
    string_free(s);
    release_temporaries(mark, 0);
    checkpoint(line);
}

// Uses input slot 1: its type and target are set before input_line reads into them. When shutdown
// has started, the program thread parks here instead of going on.
void input_into(uint32_t line, uint32_t type, void* target) {
    print_string(string_temp_from_cstr("? "), false);
    input_types[1] = type;
    input_targets[1] = target;
    input_line(1, true);
    if (shutting_down.load()) park_program_thread();
    release_temporaries(mark, 0);
    checkpoint(line);
}

// Four zeroed bytes from the variable pool for each single variable.
float* new_single() {
    auto* v = static_cast<float*>(alloc_variable(4));
    *v = 0.0f;
    return v;
}

// Runs its body only once, so calling flyby_program again reuses the same variables and their
// values.
void allocate_variables() {
    if (variables_allocated) return;
    variables.t = new_single();
    variables.dt = new_single();
    variables.x = new_single();
    variables.y = new_single();
    variables.vx = new_single();
    variables.vy = new_single();
    variables.m = new_single();
    variables.k = new_single();
    variables.r = new_single();
    variables.ax = new_single();
    variables.ay = new_single();
    variables.answer = string_new(0, false);
    variables_allocated = true;
}

// A comparison of the answer with a one-character literal, passed through the release of
// the statement's temporaries.
bool answer_is(const char* letter) {
    // The equality flag passes through release_temporaries, which hands it back; nonzero means
    // equal.
    int32_t equal = string_equal(variables.answer, string_temp_from_literal(letter, 1));
    return release_temporaries(mark, equal) != 0;
}

const char TITLE[] = "Vorbeiflug eines Himmelsobjektes an einer 'Sonne' (Fixstern) ohne Einfang";
const char MASS_PROMPT[] =
    "Wert f\x81r Sonnenmasse eingeben [ 1 (kleine Masse)...30(grosse Masse) ]";
const char NONSENSE[] = "Unsinnige Eingabe, nochmals...";
const char AGAIN[] = "Neue Werteingabe ? (j/n)";
// These lengths must match the sizeof - 1 values passed to print_text.
static_assert(sizeof TITLE - 1 == 73 && sizeof MASS_PROMPT - 1 == 69);
static_assert(sizeof NONSENSE - 1 == 30 && sizeof AGAIN - 1 == 24);

}  // namespace

const FlybyVariables* flyby_variables() {
    return variables_allocated ? &variables : nullptr;
}

// A negative base with a fractional exponent raises error 5 and yields 0, for example power(-2,
// 0.5). Any other input goes to std::pow, so power(-630, 2) gives 396900.
long double power(long double base, long double exponent) {
    if (base < 0 && exponent != std::floor(exponent)) {
        raise_error(5);
        return 0;
    }
    return std::pow(base, exponent);
}

// A negative argument raises error 5 and yields 0; a valid one is widened to long double before
// the root is taken.
long double square_root(double value) {
    if (value < 0) {
        raise_error(5);
        return 0;
    }
    return std::sqrt(static_cast<long double>(value));
}

// Saves the pool and descriptor positions, then restores them after the scope closes, so anything
// the event allocated in between is dropped.
void program_event_procedure() {
    uint8_t* pool_position = variable_pool_position();
    int32_t descriptor_position = permanent_descriptor_position();
    ScopeRecord* scope = enter_scope(3);
    leave_scope(scope);
    restore_permanent_descriptor_position(descriptor_position);
    restore_variable_pool_position(pool_position);
}

void flyby_program() {
    if (!fpu_prepared) {
        set_fpu_extended_precision();
        fpu_prepared = true;
    }
    install_fpe_handler(on_arithmetic_fault);
    mark = temporary_mark();
    if (!main_scope) main_scope = enter_scope(3);
    allocate_variables();
    set_input_event_hook(program_event_procedure);
    restore_hand_off();

    float& t = *variables.t;
    float& dt = *variables.dt;
    float& x = *variables.x;
    float& y = *variables.y;
    float& vx = *variables.vx;
    float& vy = *variables.vy;
    float& m = *variables.m;
    float& k = *variables.k;
    float& r = *variables.r;
    float& ax = *variables.ax;
    float& ay = *variables.ay;
    using X = long double;

// Answering "j" jumps back here: the screen is cleared and the run starts again with the same
// variables.
line1:
    line_start(1, 4000);
    clear_screen(0, 0, 0);
    checkpoint(1);
    set_colour(15, 0, 0, COLOUR_FOREGROUND_GIVEN);
    checkpoint(1);
    line_start(2, 4001);
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    checkpoint(2);
    line_start(3, 4002);
    print_text(3, TITLE, sizeof TITLE - 1);
    line_start(4, 4130);
    set_world_window(-630.0f, -450.0f, 630.0f, 450.0f, 1);
    checkpoint(4);
    line_start(5, 4140);
    t = 0;
    checkpoint(5);
    line_start(6, 4142);
    dt = 10;
    checkpoint(6);
    line_start(7, 4200);
    x = -630;
    checkpoint(7);
    line_start(8, 4201);
    y = -400;
    checkpoint(8);
    line_start(9, 4202);
    vx = 0.3f;
    checkpoint(9);
    line_start(10, 4203);
    vy = 0.1f;
    checkpoint(10);
    line_start(11, 4204);
    print_text(11, "", 0);
    line_start(12, 4205);
    print_text(12, MASS_PROMPT, sizeof MASS_PROMPT - 1);
line13:
    line_start(13, 4206);
    input_into(13, SINGLE_TYPE, &m);
    line_start(14, 4207);
    if (X(m) < X(1.0) || pending_error.load()) {
        checkpoint(14);
        print_text(14, NONSENSE, sizeof NONSENSE - 1);
        goto line13;
    }
    line_start(15, 4208);
    if (X(m) > X(30.0f) || pending_error.load()) {
        checkpoint(15);
        print_text(15, NONSENSE, sizeof NONSENSE - 1);
        goto line13;
    }
    line_start(16, 4244);
    // The attraction constant: m = 10 gives k = -0.1.
    k = static_cast<float>(X(m) * X(-0.01));
    checkpoint(16);
line17:
    line_start(17, 4245);
    // At the start, x = -630 and y = -400, so r is about 746.3.
    r = static_cast<float>(square_root(static_cast<double>(power(x, 2) + power(y, 2))));
    checkpoint(17);
    line_start(18, 4246);
    // Acceleration toward the origin: with k = -0.1, x = -630 and r squared = 556900, ax = 63 /
    // 556900, about 0.000113.
    ax = static_cast<float>((X(k) * X(x)) / power(r, 2));
    checkpoint(18);
    line_start(19, 4247);
    ay = static_cast<float>((X(k) * X(y)) / power(r, 2));
    checkpoint(19);
    line_start(20, 4248);
    // Each step updates the velocity first, and the position then uses the new velocity; dt is 10.
    vx = static_cast<float>(X(vx) + X(ax) * X(dt));
    checkpoint(20);
    line_start(21, 4249);
    vy = static_cast<float>(X(vy) + X(ay) * X(dt));
    checkpoint(21);
    line_start(22, 4250);
    x = static_cast<float>(X(x) + X(vx) * X(dt));
    checkpoint(22);
    line_start(23, 4251);
    y = static_cast<float>(X(y) + X(vy) * X(dt));
    checkpoint(23);
    line_start(24, 4310);
    t = static_cast<float>(X(t) + X(dt));
    checkpoint(24);
    line_start(25, 4311);
    set_colour(14, 0, 0, COLOUR_FOREGROUND_GIVEN);
    checkpoint(25);
    line_start(26, 4320);
    // The sun is redrawn every step as a circle of radius 4 at the origin and then filled.
    draw_circle(0.0, 0.0, 4.0, 0, 0, 0, 0, 0);
    checkpoint(26);
    line_start(27, 4330);
    flood_fill(0.0f, 0.0f, 0, 0, 0, 0);
    checkpoint(27);
    line_start(28, 4340);
    set_colour(15, 0, 0, COLOUR_FOREGROUND_GIVEN);
    checkpoint(28);
    line_start(29, 4341);
    set_pixel(x, y, 0, 0);
    checkpoint(29);
    line_start(30, 4342);
    set_colour(11, 0, 0, COLOUR_FOREGROUND_GIVEN);
    checkpoint(30);
    line_start(31, 4352);
    // The body appears in colour 11 for 0.05 s and is then drawn again in colour 0 to erase it;
    // the pixel in colour 15 drawn next stays behind as its trail.
    draw_circle(static_cast<double>(x), static_cast<double>(y), 2.0, 0, 0, 0, 0, 0);
    checkpoint(31);
    line_start(32, 4353);
    delay_seconds(0.05);
    checkpoint(32);
    line_start(33, 4355);
    set_colour(0, 0, 0, COLOUR_FOREGROUND_GIVEN);
    checkpoint(33);
    line_start(34, 4356);
    draw_circle(static_cast<double>(x), static_cast<double>(y), 2.0, 0, 0, 0, 0, 0);
    checkpoint(34);
    line_start(35, 4357);
    set_colour(15, 0, 0, COLOUR_FOREGROUND_GIVEN);
    checkpoint(35);
    line_start(36, 4370);
    set_pixel(x, y, 0, 0);
    checkpoint(36);
    line_start(37, 4403);
    // The loop ends once the body leaves the window: 630 squared is 396900 and 450 squared is
    // 202500, so these limits are just past the window's edges.
    if (power(x, 2) > X(397000) || pending_error.load()) {
        checkpoint(37);
        goto line42;
    }
    line_start(38, 4404);
    if (power(y, 2) > X(202600) || pending_error.load()) {
        checkpoint(38);
        goto line42;
    }
    line_start(39, 4405);
    goto line17;
line42:
    line_start(42, 4700);
    print_text(42, AGAIN, sizeof AGAIN - 1);
    line_start(43, 4710);
    input_into(43, STRING_TYPE, variables.answer);
    line_start(44, 4720);
    if (answer_is("j") || pending_error.load()) {
        checkpoint(44);
        goto line1;
    }
    line_start(45, 4730);
    if (answer_is("n") || pending_error.load()) {
        checkpoint(45);
        end_program();
    }
    line_start(46, 4740);
    goto line42;
}

void program_thread_main() {
    flyby_program();
}
