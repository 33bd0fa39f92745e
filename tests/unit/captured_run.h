// A whole run in-process, in the current directory, with its console captured: what
// the tests of the run's console and information file read.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run/run.h"

namespace kavlo::test {

struct CapturedRun {
    int status;
    std::string out;
    std::string err;
};

// `args` after the program's name, which is "kv".
inline CapturedRun run_captured(std::vector<std::string> args) {
    args.insert(args.begin(), "kv");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    auto run = std::make_unique<Run>();
    run->console.capture();
    const int status = run_program(*run, static_cast<int>(args.size()), argv.data());
    return {status, run->console.out.captured(), run->console.err.captured()};
}

}  // namespace kavlo::test
