/*
 * Uploads the image over bare TLS to ::1, prefixed only by its length, and waits for a single
 * status byte in reply. Writing chooses between a blocking asio::write and an async_write driven
 * by the io_context. Time, CPU and memory are taken the same way as in the other upload variants.
 */
#include "UploadVariants.h"

#include <MemoryProbe.h>
#include <ProcessTimes.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <iostream>

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

UploadResult uploadOverPlainTls(std::uint16_t port, const std::string& fileName, std::size_t size, Writing writing)
{
    UploadResult result;
    try {
        asio::io_context io;
        // The same context the device client makes: any version OpenSSL offers, no verification.
        asio::ssl::context tls(asio::ssl::context::sslv23_client);
        tls.set_verify_mode(asio::ssl::verify_none);
        asio::ssl::stream<asio::ip::tcp::socket> stream(io, tls);
        stream.next_layer().connect({asio::ip::make_address("::1"), port});
        stream.next_layer().set_option(asio::ip::tcp::no_delay(true));
        stream.handshake(asio::ssl::stream_base::client);

        MemoryProbe probe;
        // The message is an eight-byte big-endian length, then the image. For size 0x0102, bytes 0
        // to 5 are zero, byte 6 is 0x01 (shift 8) and byte 7 is 0x02 (shift 0).
        std::string message(8 + size, '\0');
        for (int i = 0; i < 8; ++i)
            message[i] = static_cast<char>(static_cast<std::uint64_t>(size) >> (56 - 8 * i));
        if (!readImage(fileName, message.data() + 8, size))
            return result;
        const Clock::time_point sentAt = Clock::now();
        const double cpuAtSend = ProcessTimes::self();
        if (writing == Writing::Blocking) {
            asio::write(stream, asio::buffer(message));
        } else {
            // What an event-driven sender such as ours pays on top: every TLS record
            // goes out through a handler of the io_context.
            boost::system::error_code written;
            asio::async_write(stream, asio::buffer(message),
                              [&](const boost::system::error_code& ec, std::size_t) { written = ec; });
            // run returns once the write's handler has run and no other work is left. An error it
            // reported is rethrown so that the catch below handles both ways of writing alike.
            io.run();
            if (written)
                throw boost::system::system_error(written);
        }
        char answer = 1;
        // Blocks until exactly one byte arrives; ok is set only when that byte is zero.
        asio::read(stream, asio::buffer(&answer, 1));
        const Clock::time_point answeredAt = Clock::now();
        result.cpuSeconds = ProcessTimes::self() - cpuAtSend;
        result.peakGrowth = probe.peakGrowth();
        result.peakResetWorked = probe.resetWorked();
        result.seconds = std::chrono::duration<double>(answeredAt - sentAt).count();
        result.ok = answer == 0;

        boost::system::error_code ignored;
        stream.next_layer().close(ignored);
    } catch (const std::exception& error) {
        // Failures in connecting, the handshake, writing or reading all end here, and the result
        // is returned as it stood.
        std::cerr << "plain TLS: " << error.what() << '\n';
    }
    return result;
}
