/*
 * Runs one io_context on a fixed pool of threads that a work guard keeps busy; destruction
 * releases the guard, stops the context and joins each thread.
 */
#include "net/network_loop.h"

#include <boost/asio/post.hpp>
#include <exception>

TNetworkLoop::TNetworkLoop(int threads)
    : fContext(threads < 1 ? 1 : threads), fWork(boost::asio::make_work_guard(fContext)) {
  // A count of zero or below still gives one thread.
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i)
    fThreads.emplace_back([this] {
      for (;;) {
        try {
          fContext.run();
          return;
        } catch (...) {
          // A handler's exception must not end the loop for every other session.
        }
      }
    });
}

TNetworkLoop::~TNetworkLoop() {
  fWork.reset();
  fContext.stop();
  for (auto& t : fThreads)
    if (t.joinable()) t.join();
}

bool TNetworkLoop::InLoopThread() const {
  for (const auto& t : fThreads)
    if (t.get_id() == std::this_thread::get_id()) return true;
  return false;
}
