// Replaces the global allocation functions with counting ones.
#include "allocations.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
// Each operator new below goes through allocate, which adds one here before taking memory from the
// C heap; the deletes only free. The total therefore never drops, and a caller measures a stretch
// of code by subtracting two readings.
std::atomic<uint64_t> allocations{0};

void* allocate(std::size_t size, std::size_t alignment) {
  // Relaxed order is enough, as the count guards no other memory.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be thrown as bad_alloc below.
  if (size == 0) size = 1;
  // aligned_alloc is given a whole multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64
  // = 128.
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (!p) throw std::bad_alloc();
  return p;
}
} // namespace

uint64_t heapAllocations() { return allocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a)); }
// free takes null and blocks from either allocator, so the deletes can ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
