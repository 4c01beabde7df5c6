/*
 * Uploads a firmware image to the device over a WebSocket on TLS with Boost.Beast, and measures
 * it. It connects to ::1 on the given port, announces a keep-alive, then sends one FURQ message
 * holding the whole image and reads until a FURS answer arrives. Wall and CPU time run from just
 * before the write to that answer.
 */
#include "UploadVariants.h"

#include <MemoryProbe.h>
#include <ProcessTimes.h>

#include <connect/Framing.h>
#include <connect/Protocol.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <iostream>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;

UploadResult uploadWithBeast(std::uint16_t port, const std::string& fileName, std::size_t size)
{
    UploadResult result;
    try {
        asio::io_context io;
        // sslv23_client lets OpenSSL negotiate any version it offers, and verify_none accepts the
        // device's certificate without checking it.
        asio::ssl::context tls(asio::ssl::context::sslv23_client);
        tls.set_verify_mode(asio::ssl::verify_none);
        websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(io, tls);
        beast::get_lowest_layer(ws).connect({asio::ip::make_address("::1"), port});
        // Turning off Nagle's algorithm keeps small frames such as the keep-alive from waiting for
        // more data before they go out.
        beast::get_lowest_layer(ws).socket().set_option(asio::ip::tcp::no_delay(true));
        ws.next_layer().handshake(asio::ssl::stream_base::client);
        ws.handshake("[::1]:" + std::to_string(port), "/");
        // Everything else stays at Beast's defaults, as a developer picking it would
        // leave it: auto-fragmentation on, a 4 KiB write buffer for masking.
        ws.binary(true);
        // The device drops a client that announces no keep-alive; the procedure
        // announces the long interval before an upload, so this sender does too.
        ws.write(asio::buffer(kesp::connect::frame(kesp::connect::primitive::KALV,
                                                   kesp::connect::firmwareKeepAliveIntervalMs, {})));

        MemoryProbe probe;
        // The image is read straight in behind a gap the size of the header, so the whole message
        // is one buffer and writeHeader only fills in its front.
        std::string message(kesp::connect::headerSize + size, '\0');
        if (!readImage(fileName, message.data() + kesp::connect::headerSize, size))
            return result;
        kesp::connect::writeHeader(message.data(), kesp::connect::primitive::FURQ, kesp::connect::correlation::FURQ);
        const Clock::time_point sentAt = Clock::now();
        const double cpuAtSend = ProcessTimes::self();
        ws.write(asio::buffer(message));
        std::optional<kesp::connect::Message> answer;
        // Frames other than FURS, and frames that unframe to nothing, are read and dropped. If the
        // connection is lost, read throws and the loop ends.
        while (!answer || answer->primitive != kesp::connect::primitive::FURS) {
            beast::flat_buffer incoming;
            ws.read(incoming);
            answer = kesp::connect::unframe(beast::buffers_to_string(incoming.data()));
        }
        const Clock::time_point answeredAt = Clock::now();
        result.cpuSeconds = ProcessTimes::self() - cpuAtSend;
    result.peakGrowth = probe.peakGrowth();
        result.peakResetWorked = probe.resetWorked();
        result.seconds = std::chrono::duration<double>(answeredAt - sentAt).count();
        result.ok = answer->status == 0;

        beast::error_code ignored;
        ws.close(websocket::close_code::normal, ignored);
    } catch (const std::exception& error) {
        std::cerr << "Beast: " << error.what() << '\n';
    }
    return result;
}
