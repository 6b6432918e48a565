// The two tables that blend true-colour pixels by alpha. Built once, when the first 32-bit
// image is created, and kept for the life of the process; palette-only programs never build
// them.
#pragma once

#include <cstdint>

constexpr uint32_t BLEND_TABLE_SIZE = 256 * 256 * 256;
constexpr uint32_t ALPHA_TABLE_SIZE = 256 * 256;

// [alpha][source channel][destination channel]: the blended channel.
extern uint8_t* blend_table;
// [first alpha][second alpha]: the alpha of one colour laid over another.
extern uint8_t* alpha_table;

// Builds both tables unless they exist. Safe to call from any thread.
void build_blend_tables();

inline uint8_t blend_entry(uint32_t alpha, uint32_t source, uint32_t destination) {
    return blend_table[(alpha << 16) | (source << 8) | destination];
}
inline uint8_t alpha_entry(uint32_t first, uint32_t second) {
    return alpha_table[(first << 8) | second];
}

// One entry of each table as the tables hold it (for building and checking).
uint8_t compute_blend_entry(uint32_t alpha, uint32_t source, uint32_t destination);
uint8_t compute_alpha_entry(uint32_t first, uint32_t second);
