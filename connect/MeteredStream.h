#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace kesp::connect {

// The layer a WebSocket stream writes through on its way to TLS. It counts the bytes
// TLS has taken, which is how far a message has got: the WebSocket stream writes a
// message as one frame and says nothing until all of it is out.
//
// It can also go deaf on the write side (swallowWrites): from then on what the
// WebSocket stream writes is taken and dropped, and its closing tear-down only reads
// on until the peer hangs up. That is a peer that never answers a close frame and
// keeps its connection open, which the simulated device plays on request.
//
// Used on one thread only, like everything of the device link.
template <class Next>
class MeteredStream
{
public:
    using next_layer_type = Next;
    using executor_type = typename Next::executor_type;

    template <class... Args>
    explicit MeteredStream(Args&&... args) : next_(std::forward<Args>(args)...)
    {
    }

    executor_type get_executor() noexcept { return next_.get_executor(); }
    Next& next_layer() noexcept { return next_; }
    const Next& next_layer() const noexcept { return next_; }

    // Bytes taken by the next layer so far, over the stream's whole life.
    std::uint64_t bytesWritten() const noexcept { return *written_; }

    void swallowWrites() noexcept { swallowing_ = true; }
    bool swallowingWrites() const noexcept { return swallowing_; }

    template <class Buffers, class Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler)
    {
        next_.async_read_some(buffers, std::forward<Handler>(handler));
    }

    template <class Buffers, class Handler>
    void async_write_some(const Buffers& buffers, Handler&& handler)
    {
        if (swallowing_) {
            const std::size_t size = boost::asio::buffer_size(buffers);
            boost::asio::post(get_executor(),
                              [next = std::forward<Handler>(handler), size]() mutable {
                                  next(boost::beast::error_code(), size);
                              });
            return;
        }
        // The counter is shared, not borrowed: a write may complete after this
        // stream is gone (its io_context is then being torn down).
        next_.async_write_some(buffers, [written = written_, next = std::forward<Handler>(handler)](
                                            const boost::beast::error_code& ec, std::size_t size) mutable {
            *written += size;
            next(ec, size);
        });
    }

    // Reads on and throws the bytes away until the peer ends the connection.
    template <class Handler>
    void drainUntilPeerHangsUp(Handler&& handler)
    {
        auto discard = std::make_shared<std::array<char, 4096>>();
        next_.async_read_some(boost::asio::buffer(*discard),
                              [this, discard, next = std::forward<Handler>(handler)](
                                  const boost::beast::error_code& ec, std::size_t) mutable {
                                  if (ec) {
                                      next(boost::beast::error_code());
                                      return;
                                  }
                                  drainUntilPeerHangsUp(std::move(next));
                              });
    }

private:
    Next next_;
    std::shared_ptr<std::uint64_t> written_ = std::make_shared<std::uint64_t>(0);
    bool swallowing_ = false;
};

// Found by the WebSocket stream through argument-dependent lookup when it closes.
template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, MeteredStream<Next>& stream, Handler&& handler)
{
    if (stream.swallowingWrites()) {
        stream.drainUntilPeerHangsUp(std::forward<Handler>(handler));
        return;
    }
    using boost::beast::websocket::async_teardown;
    async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

template <class Next>
void teardown(boost::beast::role_type role, MeteredStream<Next>& stream, boost::beast::error_code& ec)
{
    using boost::beast::websocket::teardown;
    teardown(role, stream.next_layer(), ec);
}

} // namespace kesp::connect
