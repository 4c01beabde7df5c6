#include "RecordLocation.h"

#include <model/OutsideText.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// What every hidden password becomes in masked() and scrubbed().
const QLatin1String mask("********");
// Long enough for a server across a building's network, short enough that a bench whose
// server is switched off is told so before the technician wonders.
const QLatin1String defaultConnectTimeout("10");

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// libpq decodes %XX in every part of a URI; a lone % is an error there too.
std::optional<QString> decoded(const QString& part)
{
    // Only checks the text: each % must be followed by two hex digits, so 50% or %4G gives nullopt
    // and parse() refuses the URI. The decoding below then turns %40 into @ and reads the bytes as
    // UTF-8.
    for (int i = 0; i < part.size(); ++i) {
        if (part[i] != QLatin1Char('%'))
            continue;
        if (i + 2 >= part.size() || !isHexDigit(part[i + 1]) || !isHexDigit(part[i + 2]))
            return std::nullopt;
    }
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
}

// A conninfo value: in single quotes, with backslash and quote escaped.
QString quoted(QString value)
{
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash just added before each quote. Example: it's becomes 'it\'s'.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

using Pairs = std::vector<std::pair<QString, QString>>;

// Keeps one pair per key, in the order each key was first set. A later value for the same key,
// such as a query's host= after the authority's host, replaces the earlier one in place.
void set(Pairs& pairs, const QString& key, const QString& value)
{
    for (auto& pair : pairs) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    pairs.emplace_back(key, value);
}

QString valueOf(const Pairs& pairs, const char* key)
{
    for (const auto& pair : pairs) {
        if (pair.first == QLatin1String(key))
            return pair.second;
    }
    return {};
}

// Only lower-case letters and underscores, so a query name can never bring a space, '=' or quote
// into the conninfo text built below.
bool isKeyword(const QString& name)
{
    static const QRegularExpression keyword(QStringLiteral("^[a-z_]+$"));
    return keyword.match(name).hasMatch();
}

} // namespace

// A file location keeps the path unchanged as its text, its display and its destination; an empty
// path still gives Kind::File.
RecordLocation RecordLocation::file(const QString& path)
{
    RecordLocation location;
    location.kind_ = Kind::File;
    location.text_ = path;
    location.path_ = path;
    location.destination_ = path;
    return location;
}

QString RecordLocation::defaultFolder()
{
    // Empty when the platform offers no writable data folder; defaultFile() then gives a file
    // location with an empty path.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QLatin1String("/kesp-configurator");
}

RecordLocation RecordLocation::defaultFile()
{
    const QString folder = defaultFolder();
    return file(folder.isEmpty() ? QString() : folder + QLatin1String("/record.sqlite"));
}

RecordLocation RecordLocation::parse(const QString& text, QString& why)
{
    if (text.isEmpty()) {
        why = QStringLiteral("the record needs a file name or a postgresql:// URI");
        return {};
    }
    const int schemeEnd = int(text.indexOf(QLatin1String("://")));
    const QString scheme = schemeEnd < 0 ? QString() : text.left(schemeEnd).toLower();
    if (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")) {
        if (schemeEnd > 0 && !text.left(schemeEnd).contains(QLatin1Char('/'))) {
            why = QStringLiteral("%1: a record is a file or a postgresql:// URI")
                      .arg(OutsideText::visible(masked(text)));
            return {};
        }
        return file(text);
    }

    // Each refusal names the URI with its password masked and its hidden characters made visible,
    // and returns a Kind::None location.
    const auto refuse = [&](const QString& what) {
        why = QStringLiteral("%1: %2").arg(OutsideText::visible(masked(text)), what);
        return RecordLocation();
    };
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return refuse(QStringLiteral("a postgresql:// URI holds no control characters"));
    const QString rest = text.mid(schemeEnd + 3);
    int authorityEnd = int(rest.size());
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?')}) {
        const int at = int(rest.indexOf(end));
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    const QString authority = rest.left(authorityEnd);
    QString pathAndQuery = rest.mid(authorityEnd);

    RecordLocation location;
    location.kind_ = Kind::Server;
    location.text_ = text;
    Pairs pairs;

    // The last @ splits the user information from the hosts, so an unescaped @ in a password stays
    // with the password.
    const int at = int(authority.lastIndexOf(QLatin1Char('@')));
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        const int colon = int(userInfo.indexOf(QLatin1Char(':')));
        const auto user = decoded(colon < 0 ? userInfo : userInfo.left(colon));
        const auto password = decoded(colon < 0 ? QString() : userInfo.mid(colon + 1));
        if (!user || !password)
            return refuse(QStringLiteral("a % that does not start an escape such as %40"));
        if (!user->isEmpty())
            set(pairs, QStringLiteral("user"), *user);
        location.password_ = *password;
    }

    QStringList hosts;
    QStringList ports;
    // With no @, at is -1, so this takes the whole authority.
    const QString hostList = authority.mid(at + 1);
    if (!hostList.isEmpty()) {
        // Each comma-separated entry yields one host and one port, empty ones included, so the
        // joined lists keep their positions. Example: db1:5432,db2 gives host=db1,db2 and
        // port=5432, with an empty second port.
        for (const QString& entry : hostList.split(QLatin1Char(','))) {
            QString host = entry;
            QString port;
            // A bracketed IPv6 host keeps its colons; only text after the ] may be :PORT.
            if (host.startsWith(QLatin1Char('['))) {
                const int close = int(host.indexOf(QLatin1Char(']')));
                if (close < 0)
                    return refuse(QStringLiteral("an IPv6 address without its closing ]"));
                port = host.mid(close + 1);
                host = host.mid(1, close - 1);
                if (!port.isEmpty() && !port.startsWith(QLatin1Char(':')))
                    return refuse(QStringLiteral("text after an IPv6 address that is not :PORT"));
                port = port.mid(1);
            } else if (const int colon = int(host.lastIndexOf(QLatin1Char(':'))); colon >= 0) {
                port = host.mid(colon + 1);
                host = host.left(colon);
            }
            bool numeric = false;
            const int number = port.toInt(&numeric);
            // An empty port is allowed and left for libpq's default; a port of 0, 70000 or abc is
            // refused.
            if (!port.isEmpty() && (!numeric || number < 1 || number > 65535))
                return refuse(QStringLiteral("a port is a number from 1 to 65535"));
            const auto hostName = decoded(host);
            if (!hostName)
                return refuse(QStringLiteral("a % that does not start an escape such as %2F"));
            hosts << *hostName;
            ports << port;
        }
        // A list made only of empty entries sets no host and no port.
        if (std::any_of(hosts.begin(), hosts.end(), [](const QString& h) { return !h.isEmpty(); }))
            set(pairs, QStringLiteral("host"), hosts.join(QLatin1Char(',')));
        if (std::any_of(ports.begin(), ports.end(), [](const QString& p) { return !p.isEmpty(); }))
            set(pairs, QStringLiteral("port"), ports.join(QLatin1Char(',')));
    }

    const int question = int(pathAndQuery.indexOf(QLatin1Char('?')));
    const QString query = question < 0 ? QString() : pathAndQuery.mid(question + 1);
    if (question >= 0)
        pathAndQuery.truncate(question);
    if (pathAndQuery.size() > 1) {
        const auto database = decoded(pathAndQuery.mid(1));
        if (!database)
            return refuse(QStringLiteral("a % that does not start an escape"));
        set(pairs, QStringLiteral("dbname"), *database);
    }
    if (!query.isEmpty()) {
        for (const QString& parameter : query.split(QLatin1Char('&'))) {
            const int equals = int(parameter.indexOf(QLatin1Char('=')));
            const auto name = decoded(equals < 0 ? parameter : parameter.left(equals));
            const auto value = decoded(equals < 0 ? QString() : parameter.mid(equals + 1));
            // Every parameter needs an '=' and a lower-case keyword, so ?sslmode alone or
            // ?SSLMODE=require is refused.
            if (equals < 0 || !name || !value || !isKeyword(*name))
                return refuse(QStringLiteral("a parameter after ? is not NAME=VALUE"));
            // A ?password= replaces one taken from the user information and, like it, stays out of
            // the options.
            if (*name == QLatin1String("password"))
                location.password_ = *value;
            else
                set(pairs, *name, *value);
        }
    }
    // The defaults go in only after the query, so a connect_timeout or application_name given
    // there wins.
    if (valueOf(pairs, "connect_timeout").isEmpty())
        set(pairs, QStringLiteral("connect_timeout"), defaultConnectTimeout);
    if (valueOf(pairs, "application_name").isEmpty() && !QCoreApplication::applicationName().isEmpty())
        set(pairs, QStringLiteral("fallback_application_name"), QCoreApplication::applicationName());

    QStringList options;
    for (const auto& [key, value] : pairs) {
        // Qt's driver turns every ';' of its options into a space before libpq sees them.
        if (value.contains(QLatin1Char(';')))
            return refuse(QStringLiteral("%1 holds a ';', which the database driver cannot pass on").arg(key));
        options << key + QLatin1Char('=') + quoted(value);
    }
    location.options_ = options.join(QLatin1Char(' '));
    // Built only from user, host, port and dbname, so URIs that differ only in sslmode, timeout or
    // password share one destination. Unset parts stay empty.
    location.destination_ = QStringLiteral("postgresql://%1@%2:%3/%4")
                                .arg(valueOf(pairs, "user"), valueOf(pairs, "host"), valueOf(pairs, "port"),
                                     valueOf(pairs, "dbname"));
    return location;
}

QString RecordLocation::display() const
{
    return OutsideText::visible(masked(text_));
}

QString RecordLocation::masked(const QString& text)
{
    // user:PASSWORD@ in a URI of any scheme (a mistyped one is echoed too): the password
    // runs to the last @ before the path.
    static const QRegularExpression userInfo(QStringLiteral("([a-z][a-z0-9+.-]*://[^\\s/?#@:]*:)[^\\s/?#]*@"),
                                             QRegularExpression::CaseInsensitiveOption);
    // password=VALUE in a URI's query or in keyword/value text, quoted or not.
    static const QRegularExpression pair(QStringLiteral("(\\bpassword\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|[^\\s&]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    // The scheme and user name up to the colon are kept and only the password is masked. User
    // information without a colon is left as it is.
    result.replace(userInfo, QStringLiteral("\\1") + mask + QLatin1Char('@'));
    // A quoted value is masked through its closing quote; an unquoted one up to the next space or
    // &.
    result.replace(pair, QStringLiteral("\\1") + mask);
    return result;
}

QString RecordLocation::scrubbed(const QString& message) const
{
    QString result = masked(message);
    if (!password_.isEmpty()) {
        // Both the raw and the percent-encoded password are replaced, since a message may quote
        // either form, even where no password= key names it.
        result.replace(password_, mask);
        result.replace(QString::fromUtf8(QUrl::toPercentEncoding(password_)), mask);
    }
    return result;
}
