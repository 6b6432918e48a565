#include "core/flyby.h"

#include "core/errors.h"
#include "core/startup.h"
#include "platform/fpu.h"
#include "platform/time.h"
#include "values/rt_string.h"

namespace {

bool fpu_prepared = false;
ScopeRecord* main_scope = nullptr;

void on_arithmetic_fault(int) { raise_error(11); }

}  // namespace

void flyby_program() {
    if (!fpu_prepared) {
        set_fpu_extended_precision();
        fpu_prepared = true;
    }
    install_fpe_handler(on_arithmetic_fault);
    int32_t mark = temporary_mark();
    (void)mark;
    if (!main_scope) main_scope = enter_scope(3);
    // The statements join as the screen, graphics and input layers land. Until then the
    // program idles between checkpoints so that stops and errors are still handled.
    for (;;) {
        if (event_pending.load()) run_checkpoint(1, 0, nullptr);
        sleep_ms(10);
    }
}

void program_thread_main() { flyby_program(); }
