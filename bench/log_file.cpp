// Lines per second through the log to the file output at level 3, write-through (one
// open/append/close per line), as the display runs with LogToFileLevel=3.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_lines.h"
#include "infra/log/log_provider_file.h"
#include "infra/log/log_rq.h"

namespace fs = std::filesystem;

namespace {

struct TBenchLog {
  TBenchLog() {
    dir = fs::temp_directory_path() / ("tavro_bench_log_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    auto file = std::make_shared<TLogProviderFile>();
    file->SetLevel(3);
    log.LogProviderAdd(file);
    log.SetLogFileName((dir / "Log" / "TavroDisplay.log").string());
    log.SetLogInitInitialized(true);
  }
  ~TBenchLog() {
    log.LogProvidersClear();
    fs::remove_all(dir);
  }
  fs::path dir;
  TLogRQBase log;
};

void BM_LogFileWriteThrough(benchmark::State& state) {
  TBenchLog b;
  const std::string text = "TCP: client 127.0.0.1:50123 connected, reading payload of 312 bytes";
  for (auto _ : state) b.log.Log(nullptr, 0, text);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFileWriteThrough)->Unit(benchmark::kMicrosecond);

void BM_LogFileWriteThroughThreads(benchmark::State& state) {
  static TBenchLog* b = nullptr;
  if (state.thread_index() == 0) b = new TBenchLog();
  const std::string text = "HTTP: request from 127.0.0.1 answered 204";
  for (auto _ : state) b->log.Log(nullptr, 0, text);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    delete b;
    b = nullptr;
  }
}
BENCHMARK(BM_LogFileWriteThroughThreads)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Level 9 detail messages with the file at level 3: the cost of a message nobody writes.
void BM_LogSkippedDetail(benchmark::State& state) {
  TBenchLog b;
  const std::string text = "detail message that is not written";
  for (auto _ : state) b.log.LogP(nullptr, 0, text);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogSkippedDetail);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithLines(argc, argv);
}
