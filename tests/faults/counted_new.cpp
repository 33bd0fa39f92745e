// operator new and delete replaced for the fault-injection binary, in a unit of their
// own so that no caller sees the malloc behind them.
#include <cstdlib>
#include <new>

#include "faults/injection.h"

namespace kavlo::test {
// The operators below and the test's allocation_hook both ask this one object, so a single N runs
// through both kinds of allocation.
Injection allocations;
}

namespace {

// Null means a refused or failed request; each caller turns it into its own form of failure. A
// request for 0 bytes asks for 1, since malloc(0) may return null and would pass for a failure.
void* take(std::size_t n) {
    if (!kavlo::test::allocations.allows()) return nullptr;
    return std::malloc(n == 0 ? 1 : n);
}

void* take_aligned(std::size_t n, std::align_val_t align) {
    if (!kavlo::test::allocations.allows()) return nullptr;
    const std::size_t a = static_cast<std::size_t>(align);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc requires: n = 20
    // with a = 16 gives 35 / 16 * 16 = 32.
    return std::aligned_alloc(a, (n + a - 1) / a * a);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = take(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = take(n)) return p;
    throw std::bad_alloc();
}
// The nothrow forms count like the others but hand the null back.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = take_aligned(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = take_aligned(n, a)) return p;
    throw std::bad_alloc();
}
// Every delete ends in free, which takes blocks of malloc and aligned_alloc alike, so size and
// alignment go unused.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
