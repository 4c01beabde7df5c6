/*
 * Binds port 0 so the system picks the port that port() reads. Queues the first accept before io_
 * runs on its own thread, and queues a new accept after every completion except an abort.
 */
#include "SinkServer.h"

namespace asio = boost::asio;
using asio::ip::tcp;

SinkServer::SinkServer(StartSession startSession)
    : startSession_(std::move(startSession))
    , tls_(asio::ssl::context::tls_server)
    , certificate_("sink")
    , acceptor_(io_, tcp::endpoint(asio::ip::make_address("::1"), 0))
{
    certificate_.useIn(tls_.native_handle());
    accept();
    thread_ = std::thread([this] { io_.run(); });
}

SinkServer::~SinkServer()
{
    // Stopping io_ makes run() return, so the join below can finish.
    io_.stop();
    thread_.join();
}

std::uint16_t SinkServer::port() const
{
    return acceptor_.local_endpoint().port();
}

void SinkServer::accept()
{
    acceptor_.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted)
            return;
        if (!ec)
            startSession_(std::move(socket), tls_);
        accept();
    });
}
