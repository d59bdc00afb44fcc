// Runs the registered Google Benchmarks with their table on standard error and the program's own
// standard output sent to /dev/null: the store's diagnostic lines still cost what they cost in
// the program, but do not flood the terminal.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace bench {

inline void runWithQuietStdout() {
    std::fflush(stdout);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace bench
