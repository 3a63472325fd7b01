#pragma once
// Every benchmark also prints its figures as "BENCH <name> <value> <unit>" lines, the one
// format scripts/bench collects: the real time per iteration as <name>, the CPU time as
// <name>.cpu, and each counter as <name>.<counter> (unit from the counter's suffix).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

inline std::string BenchLineName(std::string name) {
  for (char& c : name)
    if (c == ' ' || c == '/' || c == ':') c = '_';
  return name;
}

inline const char* BenchCounterUnit(const std::string& counter) {
  auto ends = [&](const char* s) {
    const std::string e(s);
    return counter.size() >= e.size() &&
           counter.compare(counter.size() - e.size(), e.size(), e) == 0;
  };
  if (ends("_per_s")) return "1/s";
  if (ends("_ms")) return "ms";
  if (ends("_ns")) return "ns";
  if (ends("_us")) return "us";
  if (ends("_MiB")) return "MiB";
  return "count";
}

class TBenchLineReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    auto& out = GetOutputStream();
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = BenchLineName(r.benchmark_name());
      const char* unit = benchmark::GetTimeUnitString(r.time_unit);
      out << "BENCH " << name << ' ' << r.GetAdjustedRealTime() << ' ' << unit << '\n';
      out << "BENCH " << name << ".cpu " << r.GetAdjustedCPUTime() << ' ' << unit << '\n';
      for (const auto& [key, counter] : r.counters)
        out << "BENCH " << name << '.' << key << ' ' << counter.value << ' '
            << BenchCounterUnit(key) << '\n';
    }
    out.flush();
  }
};

// Replaces BENCHMARK_MAIN's body.
inline int RunBenchmarksWithLines(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TBenchLineReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
