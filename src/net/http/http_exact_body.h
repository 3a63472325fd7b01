#pragma once
// Request body of the HTTPS server: the bytes go straight into one string of the body's final
// size. A declared Content-Length is reserved exactly; a chunked body grows geometrically but
// never past the server's body limit, so a body of the largest size costs the display about
// its own size, not twice that.
#include <algorithm>
#include <cstdint>
#include <string>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

struct THttpExactBody {
  using value_type = std::string;

  // The largest body a request may carry; a chunked body's growth stops there (the parser
  // refuses more before it reaches the body).
  static constexpr uint64_t kGrowthCap = 33554432;

  // Outgrown buffers from this size up are given back to the system at once.
  static constexpr size_t kTrimAfter = 1024 * 1024;

  static uint64_t size(const value_type& body) { return body.size(); }

  static void GiveBack() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  }

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : fBody(body) {}

    void init(const boost::optional<uint64_t>& length, boost::beast::error_code& ec) {
      ec = {};
      if (!length) return;
      if (*length > fBody.max_size()) {
        ec = boost::beast::http::error::buffer_overflow;
        return;
      }
      fBody.reserve(static_cast<size_t>(*length));
    }

    template <class ConstBufferSequence>
    size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec) {
      ec = {};
      const size_t extra = boost::asio::buffer_size(buffers);
      const size_t size = fBody.size();
      if (extra > fBody.max_size() - size) {
        ec = boost::beast::http::error::buffer_overflow;
        return 0;
      }
      const size_t needed = size + extra;
      if (needed > fBody.capacity()) {
        // The string's own growth (reserve too) doubles past the limit; a fresh string takes
        // exactly what is asked for.
        const size_t cap = static_cast<size_t>(kGrowthCap);
        std::string grown;
        grown.reserve(std::max(needed, std::min(fBody.capacity() * 2, std::max(cap, needed))));
        grown.append(fBody);
        fBody.swap(grown);
        const bool large = grown.capacity() >= kTrimAfter;
        std::string().swap(grown);
        // The allocator keeps the outgrown buffer for later (below its mapping threshold);
        // the next steps would add to it, so it goes back to the system now.
        if (large) GiveBack();
      }
      fBody.resize(needed);
      char* dest = fBody.data() + size;
      for (const auto b : boost::beast::buffers_range_ref(buffers)) {
        std::copy_n(static_cast<const char*>(b.data()), b.size(), dest);
        dest += b.size();
      }
      return extra;
    }

    void finish(boost::beast::error_code& ec) { ec = {}; }

   private:
    value_type& fBody;
  };
};
