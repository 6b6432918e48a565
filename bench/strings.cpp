// The runtime's statement pattern (a temporary from a literal, assigned to a new variable
// string, the variable freed and the statement's temporaries released) against the same work
// done with std::string, in one run. The interleaved benchmark reports the time ratio
// (best_ratio: fastest batches, the figure to hold against the target of 1.0; total_ratio: all
// batches); the other two report the system allocations per statement once warmed up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "values/rt_string.h"

// Every allocation of the process goes through these (operator new calls malloc), so counting
// here counts both.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {
std::atomic<long> system_allocations{0};
void count_allocation() {
    system_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" void* malloc(size_t size) {
    count_allocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    count_allocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size) {
    count_allocation();
    return __libc_realloc(p, size);
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
    count_allocation();
    return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** p, size_t alignment, size_t size) {
    count_allocation();
    *p = __libc_memalign(alignment, size);
    return *p ? 0 : ENOMEM;
}

namespace {

const char TITLE[] = "Vorbeiflug eines Himmelsobjektes an einer 'Sonne' (Fixstern) ohne Einfang";
constexpr int32_t TITLE_LENGTH = sizeof TITLE - 1;
constexpr int WARM_UP = 1000;

void runtime_statement(int32_t mark) {
    RtString* s = string_new(0, false);
    string_assign(s, string_temp_from_literal(TITLE, TITLE_LENGTH));
    benchmark::DoNotOptimize(s->data);
    benchmark::ClobberMemory();
    string_free(s);
    release_temporaries(mark, 0);
}

void std_string_statement() {
    std::string s;
    s = std::string(TITLE, TITLE_LENGTH);
    benchmark::DoNotOptimize(s.data());
    benchmark::ClobberMemory();
}

template <typename Statement>
void measure(benchmark::State& state, Statement statement) {
    for (int i = 0; i < WARM_UP; ++i) statement();
    long before = system_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) statement();
    long after = system_allocations.load(std::memory_order_relaxed);
    state.counters["allocs_per_iter"] =
        static_cast<double>(after - before) / static_cast<double>(state.iterations());
}

void BM_statement_runtime(benchmark::State& state) {
    const int32_t mark = temporary_mark();
    measure(state, [mark] { runtime_statement(mark); });
}
BENCHMARK(BM_statement_runtime);

void BM_statement_std_string(benchmark::State& state) {
    measure(state, std_string_statement);
}
BENCHMARK(BM_statement_std_string);

// Both patterns in alternating batches, so that both meet the same load on the machine. The
// fastest batch of each estimates its undisturbed cost; the totals include every disturbance.
void BM_statement_interleaved(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int BATCH = 200;
    const int32_t mark = temporary_mark();
    double best_runtime = 1e30, best_std = 1e30, total_runtime = 0, total_std = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < BATCH; ++i) runtime_statement(mark);
        auto t1 = Clock::now();
        for (int i = 0; i < BATCH; ++i) std_string_statement();
        auto t2 = Clock::now();
        double runtime_ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        double std_ns = std::chrono::duration<double, std::nano>(t2 - t1).count();
        best_runtime = std::min(best_runtime, runtime_ns);
        best_std = std::min(best_std, std_ns);
        total_runtime += runtime_ns;
        total_std += std_ns;
    }
    state.counters["best_ratio"] = best_runtime / best_std;
    state.counters["total_ratio"] = total_runtime / total_std;
    state.counters["runtime_best_ns"] = best_runtime / BATCH;
    state.counters["std_best_ns"] = best_std / BATCH;
}
BENCHMARK(BM_statement_interleaved);

}  // namespace

BENCHMARK_MAIN();
