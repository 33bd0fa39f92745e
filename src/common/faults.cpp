#include "common/faults.h"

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

}  // namespace

const char* internal_error_name(std::uint32_t number) {
    constexpr std::uint32_t count = sizeof internal_error_names / sizeof internal_error_names[0];
    return number < count ? internal_error_names[number] : "";
}

void raise_internal_error(std::uint32_t number) { throw InternalErrorRaised{number, {}}; }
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
