#pragma once
// The one event loop every server of the display runs on: one io_context, run by a small
// pool of threads for as long as the loop exists. Sessions are coroutines on it; nothing
// of the network keeps a thread of its own, so stopping is closing sockets and waiting for
// the sessions to end, never joining a thread that may wait for the caller.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <thread>
#include <vector>

class TNetworkLoop {
 public:
  // Two threads: one session decoding a large document does not hold up the others.
  static constexpr int kDefaultThreads = 2;

  explicit TNetworkLoop(int threads = kDefaultThreads);
  // Stops the loop and joins its threads; sessions still on it are destroyed unfinished,
  // so servers stop theirs first.
  ~TNetworkLoop();
  TNetworkLoop(const TNetworkLoop&) = delete;
  TNetworkLoop& operator=(const TNetworkLoop&) = delete;

  boost::asio::io_context& Context() { return fContext; }
  // The calling thread is one of the loop's.
  bool InLoopThread() const;

 private:
  boost::asio::io_context fContext;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> fWork;
  std::vector<std::thread> fThreads;
};
