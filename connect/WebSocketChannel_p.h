#pragma once

// Private to WebSocketChannel: the state its two source files share. Including this
// header is what costs; nothing outside the channel does.

#include "TlsTransport.h"
#include "WebSocketChannel.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace kesp::connect {

struct WebSocketChannel::Private
{
    template <class... Args>
    explicit Private(Args&&... args) : ws(std::forward<Args>(args)...)
    {
    }

    boost::beast::websocket::stream<TlsTransport> ws;
    // A server's upgrade request, kept for the answer to it.
    boost::beast::flat_buffer requestBuffer;
    boost::beast::http::request<boost::beast::http::string_body> request;
};

} // namespace kesp::connect
