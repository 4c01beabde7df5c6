/*
 * Scans a client's WebSocket frames as the bytes arrive, following only headers and lengths until
 * a close frame starts, then reading its status code. feed returns how many bytes of this chunk
 * come before the close frame: the whole chunk when none starts, and 0 when one began earlier.
 * State carries across calls, so a frame may be split at any byte.
 */
#include "ClientFrameScanner.h"

#include <algorithm>

namespace {

constexpr unsigned char opcodeMask = 0x0F;
constexpr unsigned char closeOpcode = 0x8;
constexpr unsigned char maskBit = 0x80;
constexpr unsigned char lengthMask = 0x7F;

} // namespace

std::size_t ClientFrameScanner::feed(const unsigned char* data, std::size_t size)
{
    const bool closedBefore = closeStarted_;
    std::size_t beforeClose = size;
    std::size_t i = 0;
    while (i < size && state_ != State::Done) {
        if (state_ == State::Header) {
            // Control frames are never fragmented and the opcode sits in the first
            // byte, so the close frame is known from its very first byte on.
            if (headerFill_ == 0 && (data[i] & opcodeMask) == closeOpcode && !closeStarted_) {
                closeStarted_ = true;
                beforeClose = i;
            }
            header_[headerFill_++] = data[i++];
            if (headerFill_ == 2) {
                const unsigned length = header_[1] & lengthMask;
                // The header size is known after two bytes: 2, plus 2 or 8 for an extended length
                // (126 or 127), plus 4 for a mask key. A masked frame with length 126 thus needs
                // 8.
                headerSize_ = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) +
                              ((header_[1] & maskBit) ? 4 : 0);
            }
            if (headerFill_ == headerSize_)
                headerComplete();
            continue;
        }
        // Payload.
        if (!closeStarted_) {
            // Payload of other frames is skipped unread, as far as the frame or the chunk reaches.
            const auto skip = static_cast<std::size_t>(
                std::min<std::uint64_t>(remaining_, size - i));
            i += skip;
            remaining_ -= skip;
        } else {
            const unsigned char byte = data[i++];
            // The mask key applies from the payload's first byte, so codeFill_ indexes it. Only
            // the two code bytes are unmasked.
            const unsigned char plain = masked_ ? byte ^ mask_[codeFill_ % 4] : byte;
            code_[codeFill_++] = plain;
            --remaining_;
            if (codeFill_ == 2) {
                // Big-endian: 0x03 0xE8 gives code 1000.
                closeFrame_ = CloseFrame{true, static_cast<std::uint16_t>(code_[0] << 8 | code_[1])};
                state_ = State::Done;
                break;
            }
        }
        if (remaining_ == 0) {
            if (closeStarted_) {
                // A one-byte body carries no complete code.
                closeFrame_ = CloseFrame{true, std::nullopt};
                state_ = State::Done;
            } else {
                state_ = State::Header;
            }
        }
    }
    // Once a close began in an earlier call, no byte of a later chunk lies before it.
    return closedBefore ? 0 : beforeClose;
}

void ClientFrameScanner::headerComplete()
{
    const unsigned length = header_[1] & lengthMask;
    std::size_t next = 2;
    if (length < 126) {
        remaining_ = length;
    } else {
        const std::size_t width = length == 126 ? 2 : 8;
        remaining_ = 0;
        // Extended lengths are big-endian, 16 or 64 bits.
        for (std::size_t k = 0; k < width; ++k)
            remaining_ = (remaining_ << 8) | header_[next + k];
        next += width;
    }
    masked_ = (header_[1] & maskBit) != 0;
    if (masked_)
        std::copy(header_ + next, header_ + next + 4, mask_);
    headerFill_ = 0;
    headerSize_ = 2;

    const bool isClose = (header_[0] & opcodeMask) == closeOpcode;
    // A close frame with no body is marked false, while one whose body ends before a full code is
    // marked true with no code.
    if (isClose && remaining_ == 0) {
        closeFrame_ = CloseFrame{false, std::nullopt};
        state_ = State::Done;
        return;
    }
    state_ = remaining_ == 0 ? State::Header : State::Payload;
}
