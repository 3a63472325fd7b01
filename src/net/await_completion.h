#pragma once
// A coroutine on the network loop waits for a result given from another thread (the user-
// interface thread) without holding a loop thread: `start` gets a function to call once with
// the result, from any thread; the coroutine resumes on its own executor. When every copy of
// that function is dropped without a call, the coroutine resumes with `T{}`, so a lost job
// never leaves a session waiting for ever.
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace net_detail {

template <class T, class Handler>
class TCompletionState {
 public:
  explicit TCompletionState(Handler handler) : fHandler(std::move(handler)) {}
  ~TCompletionState() { Complete(T{}); }
  TCompletionState(const TCompletionState&) = delete;
  TCompletionState& operator=(const TCompletionState&) = delete;

  void Complete(T value) {
    std::optional<Handler> handler;
    {
      std::lock_guard lock(fLock);
      if (!fHandler) return;
      handler.emplace(std::move(*fHandler));
      fHandler.reset();
    }
    auto ex = boost::asio::get_associated_executor(*handler);
    boost::asio::post(ex, [h = std::move(*handler), v = std::move(value)]() mutable {
      std::move(h)(std::move(v));
    });
  }

 private:
  std::mutex fLock;
  std::optional<Handler> fHandler;
};

}  // namespace net_detail

// Not a coroutine itself (a coroutine taking the function by value double-frees it with
// g++ 12): the initiation stores `start` until the awaiting coroutine suspends.
template <class T>
boost::asio::awaitable<T> AwaitCompletion(std::function<void(std::function<void(T)>)> start) {
  return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(T)>(
      [](auto handler, std::function<void(std::function<void(T)>)> begin) {
        using TState = net_detail::TCompletionState<T, decltype(handler)>;
        auto state = std::make_shared<TState>(std::move(handler));
        begin([state](T value) { state->Complete(std::move(value)); });
      },
      boost::asio::use_awaitable, std::move(start));
}
