// Runs the registered Google Benchmarks with their table on standard error and the program's
// diagnostic lines dropped (a discarding line sink): the calls still build every line, but the
// lines do not flood the terminal.
#pragma once

#include "log_sink.h"

#include <benchmark/benchmark.h>

#include <iostream>

namespace dayvane {

namespace bench {

inline void runWithoutProgramLines() {
    DiscardingLogSink discard;
    ScopedLogSink quiet(&discard);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace bench

}  // namespace dayvane
