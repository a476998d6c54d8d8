// Counts heap allocations made by the whole program, so that a benchmark can
// report how many one iteration makes.
#pragma once

#include <cstdint>

uint64_t heapAllocations();
