#include "common/faults.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

namespace kavlo {

namespace {

const char* const internal_error_names[] = {
    "",              // no error 0
    "IERR_USAGE",
    "IERR_MINPUT",
    "IERR_SWITCH",
    "IERR_FINPUT",
    "IERR_FOUTPUT",
    "IERR_MEMORY",
};

// Below the C allocator's threshold for a mapping of its own, so that it goes back to
// the allocator's free blocks, where the exception and the report find it.
constexpr std::size_t MEMORY_PUT_BY = 64 * 1024;
// Atomic: worker threads that run out at once give it back once.
std::atomic<void*> memory_put_by{nullptr};

// Throws at once rather than let the allocation try again: what was given back is
// left for the report.
void memory_ran_out() {
    give_back_memory_put_by();
    throw std::bad_alloc();
}

}  // namespace

bool put_memory_by() {
    if (memory_put_by.load() == nullptr) memory_put_by = allocation_allowed() ? std::malloc(MEMORY_PUT_BY) : nullptr;
    if (memory_put_by.load() == nullptr) return false;
    std::set_new_handler(memory_ran_out);
    return true;
}

void give_back_memory_put_by() {
    std::free(memory_put_by.exchange(nullptr));
    std::set_new_handler(nullptr);
}

void stop_putting_memory_by() { std::set_new_handler(nullptr); }

const char* internal_error_name(std::uint32_t number) {
    constexpr std::uint32_t count = sizeof internal_error_names / sizeof internal_error_names[0];
    return number < count ? internal_error_names[number] : "";
}

void raise_internal_error(std::uint32_t number) {
    if (number == IERR_MEMORY) give_back_memory_put_by();
    throw InternalErrorRaised{number, {}};
}
void raise_internal_error(std::uint32_t number, std::string said) {
    throw InternalErrorRaised{number, std::move(said)};
}
void raise_file_error(std::uint32_t number, std::string file, std::string said) {
    throw InternalErrorRaised{number, std::move(said), std::move(file)};
}

AllocationFaultHook allocation_fault_hook = nullptr;
FileFaultHook write_fault_hook = nullptr;
FileFaultHook read_fault_hook = nullptr;

}  // namespace kavlo
