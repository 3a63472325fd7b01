// Decode speed of a typical secured display document (2 display lines, 15 item lines,
// envelope with declaration), against a bare parse of the same two XML texts.
#include <benchmark/benchmark.h>

#include <time.h>
#include <pugixml.hpp>

#include "bench_lines.h"
#include "document/secured_element.h"
#include "document/tavro_display_xml.h"

namespace {

struct TSample {
  std::string envelope;
  std::string inner;
};

const TSample& Sample() {
  static const TSample s = [] {
    TDisplayDocumentContent c;
    c.AccessCode = "123-456";
    c.Mode = tddmMultiLine;
    c.DisplayLines = {"Rohlik tukovy      2.50", "CELKEM           152.00"};
    c.DisplayLineLen = 24;
    for (int i = 0; i < 15; ++i)
      c.ItemLines.push_back("Polozka c. " + std::to_string(i + 1) + "   1 x    " +
                            std::to_string(10 + i) + ".50");
    c.ItemLineLen = 40;
    TSample out;
    out.envelope = MakeDisplayDocument(c, true);
    TTavroDisplayXml doc;
    FillDisplayDocument(doc, c);
    out.inner = doc.InnerXml();
    return out;
  }();
  return s;
}

void BM_DocumentDecode(benchmark::State& state) {
  const std::string& text = Sample().envelope;
  for (auto _ : state) {
    TTavroDisplayXml doc;  // one object per payload, as the display does
    const bool ok = doc.ReadDocument(text);
    if (!ok || doc.Display_ItemLines.size() != 15) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(doc.Display_Text.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("documents");
}
BENCHMARK(BM_DocumentDecode);

// The floor: parsing the envelope and the inner text with the XML parser alone.
void BM_BareParseEnvelopeAndInner(benchmark::State& state) {
  const TSample& s = Sample();
  for (auto _ : state) {
    pugi::xml_document env, inner;
    env.load_buffer(s.envelope.data(), s.envelope.size(), pugi::parse_default, pugi::encoding_utf8);
    inner.load_buffer(s.inner.data(), s.inner.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                      pugi::encoding_utf8);
    benchmark::DoNotOptimize(env.first_child().name());
    benchmark::DoNotOptimize(inner.first_child().name());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("documents");
}
BENCHMARK(BM_BareParseEnvelopeAndInner);

// Both sides in turn, in blocks of 16, on this thread's CPU clock: on a shared machine two
// benchmarks run one after the other can meet different loads, so the ratio is taken here.
double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

void BM_DecodeVsBareParse(benchmark::State& state) {
  const TSample& s = Sample();
  constexpr int kBlock = 16;
  double decodeNs = 0, bareNs = 0;
  int64_t blocks = 0;
  for (auto _ : state) {
    const double t0 = ThreadCpuNs();
    for (int i = 0; i < kBlock; ++i) {
      TTavroDisplayXml doc;
      if (!doc.ReadDocument(s.envelope)) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(doc.Display_Text.data());
    }
    const double t1 = ThreadCpuNs();
    for (int i = 0; i < kBlock; ++i) {
      pugi::xml_document env, inner;
      env.load_buffer(s.envelope.data(), s.envelope.size(), pugi::parse_default,
                      pugi::encoding_utf8);
      inner.load_buffer(s.inner.data(), s.inner.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                        pugi::encoding_utf8);
      benchmark::DoNotOptimize(env.first_child().name());
      benchmark::DoNotOptimize(inner.first_child().name());
    }
    const double t2 = ThreadCpuNs();
    decodeNs += t1 - t0;
    bareNs += t2 - t1;
    ++blocks;
  }
  const double n = static_cast<double>(blocks * kBlock);
  state.counters["decode_ns"] = decodeNs / n;
  state.counters["bare_parse_ns"] = bareNs / n;
  state.counters["ratio"] = bareNs > 0 ? decodeNs / bareNs : 0;
}
BENCHMARK(BM_DecodeVsBareParse);

void BM_DocumentEncode(benchmark::State& state) {
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = tddmMultiLine;
  c.DisplayLines = {"Rohlik tukovy      2.50", "CELKEM           152.00"};
  c.ItemLines.assign(15, "Polozka   1 x    10.50");
  for (auto _ : state) benchmark::DoNotOptimize(MakeDisplayDocument(c, true));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DocumentEncode);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithLines(argc, argv);
}
