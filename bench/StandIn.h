#pragma once
// What the benchmarks against the operator's stand-in begin with.
#include "support/FakeOperator.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// Google Benchmark takes Args, with Repetitions runs of each unless they
// ask for another number.
inline void InitializeBenchmarks(std::vector<char*> Args, int Repetitions)
{
    static std::string Default;
    Default = "--benchmark_repetitions=" + std::to_string(Repetitions);
    if (std::none_of(Args.begin(), Args.end(),
                     [](const char* A) { return strncmp(A, "--benchmark_repetitions", 23) == 0; }))
        Args.push_back(Default.data());
    int Count = int(Args.size());
    benchmark::Initialize(&Count, Args.data());
}

// The stand-in, started on this machine; null, with why on standard error,
// when it does not start.
inline std::unique_ptr<TFakeOperator> StartStandIn()
{
    auto Op = std::make_unique<TFakeOperator>();
    if (Op->Started()) return Op;
    fprintf(stderr, "stand-in: %s\n", qPrintable(Op->Error()));
    return nullptr;
}
