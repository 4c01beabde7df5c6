// WebSocketChannel's opening handshakes, client and server. Kept apart from the rest
// of the channel so that the two halves compile side by side: the HTTP reading and
// writing of a handshake is the larger half.

#include "WebSocketChannel.h"

#include "WebSocketChannel_p.h"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace kesp::connect {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

void WebSocketChannel::handshake(const std::string& host, const std::string& target, Done done)
{
    d_->ws.async_handshake(host, target, std::move(done));
}

void WebSocketChannel::readUpgradeRequest(Done done)
{
    http::async_read(d_->ws.next_layer(), d_->requestBuffer, d_->request,
                     [done = std::move(done)](const beast::error_code& ec, std::size_t) { done(ec); });
}

bool WebSocketChannel::upgradeRequested() const
{
    return websocket::is_upgrade(d_->request);
}

void WebSocketChannel::acceptUpgrade(Done done)
{
    d_->ws.async_accept(d_->request, std::move(done));
}

void WebSocketChannel::refuseUpgrade(Done done)
{
    auto response = std::make_shared<http::response<http::empty_body>>(http::status::forbidden,
                                                                       d_->request.version());
    response->keep_alive(false);
    response->prepare_payload();
    http::async_write(d_->ws.next_layer(), *response,
                      [response, done = std::move(done)](const beast::error_code& ec, std::size_t) { done(ec); });
}

} // namespace kesp::connect
