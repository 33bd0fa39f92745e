// One kind of injected fault: the fail_at-th step counted while armed fails.
#pragma once
#include <string>
#include <utility>

namespace kavlo::test {

struct Injection {
    bool armed = false;
    long count = 0;
    long fail_at = 0;  // 0: none fails
    std::string file;  // for reads and writes: the file whose steps are counted
    bool met = false;  // the failing step was reached

    bool allows() {
        if (!armed || ++count != fail_at) return true;
        met = true;
        return false;
    }
    void arm(long at, std::string of = "") {
        count = 0;
        fail_at = at;
        file = std::move(of);
        met = false;
        armed = true;
    }
};

// Counts every operator new of the binary (and fails one when armed).
extern Injection allocations;

}  // namespace kavlo::test
