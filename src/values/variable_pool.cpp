// The variable storage pool: program variables are carved from a block by bumping a position.
// A full block is left as it is (variables never move) and a bigger one takes its place.
#include <cstdint>
#include <cstdlib>

#include "values/rt_string.h"
#include "values/string_internal.h"

VariablePool variable_pool{};

namespace {

constexpr int32_t ERROR_VARIABLE_POOL = 504;
// Each new block is more than twice the size of the last, so this is never reached.
constexpr int MAX_BLOCKS = 64;

// Every block handed out, so that a new start can give them back.
uint8_t* blocks[MAX_BLOCKS];
int block_count = 0;

void use_new_block(size_t size) {
    if (block_count == MAX_BLOCKS) fail_with_critical_error(ERROR_VARIABLE_POOL);
    auto* block = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (!block) fail_with_critical_error(ERROR_VARIABLE_POOL);
    blocks[block_count++] = block;
    variable_pool.start = block;
    variable_pool.next = block;
    variable_pool.end = block + size;
}

}  // namespace

void init_variable_pool(size_t size) {
    for (int i = 0; i < block_count; ++i) std::free(blocks[i]);
    block_count = 0;
    variable_pool = VariablePool{};
    use_new_block(size);
}

void* alloc_variable(size_t size) {
    if (size > SIZE_MAX - 7) fail_with_critical_error(ERROR_VARIABLE_POOL);
    size_t rounded = (size + 7) & ~size_t{7};
    VariablePool& pool = variable_pool;
    if (rounded >= static_cast<size_t>(pool.end - pool.next)) {
        size_t current = static_cast<size_t>(pool.end - pool.start);
        if (current > (SIZE_MAX - rounded) / 2) fail_with_critical_error(ERROR_VARIABLE_POOL);
        use_new_block(rounded + 2 * current);
    }
    void* variable = pool.next;
    pool.next += rounded;
    return variable;
}

uint8_t* variable_pool_position() {
    return variable_pool.next;
}

void restore_variable_pool_position(uint8_t* position) {
    auto at = reinterpret_cast<uintptr_t>(position);
    bool inside = at >= reinterpret_cast<uintptr_t>(variable_pool.start) &&
                  at < reinterpret_cast<uintptr_t>(variable_pool.end);
    variable_pool.next = inside ? position : variable_pool.start;
}
