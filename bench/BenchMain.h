#pragma once

#include <benchmark/benchmark.h>

// Runs the benchmarks named on the command line (all by default). Call it from main() after
// making the application object the benchmarks need.
inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
