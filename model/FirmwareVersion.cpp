#include "model/FirmwareVersion.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// Reads the text the way a string stream read with getline() does: a token runs up to
// the delimiter, which is consumed, or to the end. A read fails only when nothing at all
// is left, so "2..0" yields an empty second token while "2." has no second token.
class TokenReader
{
public:
    explicit TokenReader(std::string_view text) : rest(text) {}

    std::optional<std::string_view> next(char delimiter)
    {
        if (rest.empty())
            return std::nullopt;
        const std::size_t end = rest.find(delimiter);
        const std::string_view token = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return token;
    }

private:
    std::string_view rest;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtol() semantics in the C locale, written out so that the result does not depend
// on the locale the application sets: leading whitespace and one sign, then digits up
// to the first non-digit. Nothing when no digit follows or the value leaves int32.
std::optional<int> toNumber(std::string_view token)
{
    std::size_t i = 0;
    while (i < token.size() && isSpace(token[i]))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    const std::size_t firstDigit = i;
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    bool tooLarge = false;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        if (!tooLarge)
            value = value * 10 + (token[i] - '0');
        tooLarge = tooLarge || value > limit;
    }
    if (i == firstDigit || tooLarge)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

QByteArray toByteArray(std::string_view text)
{
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

} // namespace

FirmwareVersion::FirmwareVersion(const QByteArray& text)
    : FirmwareVersion(text.toStdString())
{
}

FirmwareVersion::FirmwareVersion(const char* text)
    : FirmwareVersion(std::string(text ? text : ""))
{
}

FirmwareVersion::FirmwareVersion(const std::string& text)
{
    TokenReader reader(text);

    const auto readNumber = [&reader](char delimiter, int& field) {
        const std::optional<std::string_view> token = reader.next(delimiter);
        if (!token)
            return false;
        const std::optional<int> number = toNumber(*token);
        if (!number)
            return false;
        field = *number;
        return true;
    };

    // The patch number ends at "-", not at ".", so "1.2.3.4" reads patch from "3.4".
    if (!readNumber('.', major) || !readNumber('.', minor) || !readNumber('-', patch))
        return;

    const std::optional<std::string_view> pre = reader.next('.');
    if (!pre)
        return;
    preRelease = toByteArray(*pre);

    // The build text is the rest; a zero byte ends it, as it ends a C string.
    if (const std::optional<std::string_view> rest = reader.next('\0'))
        build = toByteArray(*rest);
}

bool FirmwareVersion::isValid() const
{
    return major >= 0 && minor >= 0 && patch >= 0;
}

bool FirmwareVersion::operator<(const FirmwareVersion& other) const
{
    if (isValid() != other.isValid())
        return isValid();

    // Both valid or both invalid: the numbers count as stored, -1 included.
    if (major != other.major)
        return major < other.major;
    if (minor != other.minor)
        return minor < other.minor;
    if (patch != other.patch)
        return patch < other.patch;

    if (preRelease.isEmpty() != other.preRelease.isEmpty())
        return !preRelease.isEmpty();
    if (preRelease != other.preRelease)
        return preRelease < other.preRelease;

    if (build.isEmpty() != other.build.isEmpty())
        return build.isEmpty();
    return build < other.build;
}
