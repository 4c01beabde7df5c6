/*
 * Shows upload progress either as a bar redrawn in place with a carriage return or as one log line
 * per tenth. Both forms share the figures built from bytes sent, total and elapsed time. update
 * keeps the last percent, tenth and draw time between calls, and finish ends a drawn bar's line.
 */
#include "UploadProgress.h"

#include <algorithm>

namespace {

constexpr int barWidth = 20;
// A terminal is redrawn at most this often unless the percentage changes.
constexpr qint64 redrawMs = 250;

int percentOf(qint64 sent, qint64 total)
{
    // A zero or negative total gives 0 %, and the clamp keeps an overshoot at 100: 1500 of 1000
    // bytes shows 100 %.
    return total > 0 ? static_cast<int>(std::clamp<qint64>(sent * 100 / total, 0, 100)) : 0;
}

} // namespace

UploadProgress::UploadProgress(bool terminal, std::FILE* out) : terminal_(terminal), out_(out) {}

QString UploadProgress::figures(qint64 sent, qint64 total, qint64 elapsedMs)
{
    QString text = QStringLiteral("%1 %").arg(percentOf(sent, total), 3);
    if (elapsedMs <= 0 || sent <= 0)
        return text;
    const double bytesPerSecond = static_cast<double>(sent) * 1000.0 / static_cast<double>(elapsedMs);
    text += QStringLiteral("  %1 MB/s").arg(bytesPerSecond / 1e6, 6, 'f', 1);
    if (sent < total) {
        // The time left is the rest divided by the average rate so far, rounded: 75 MB left at
        // 31.4 MB/s is 2.39 s, shown as 0:02.
        const auto secondsLeft = static_cast<qint64>(static_cast<double>(total - sent) / bytesPerSecond + 0.5);
        text += QStringLiteral("  %1:%2 left").arg(secondsLeft / 60).arg(secondsLeft % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

QString UploadProgress::bar(qint64 sent, qint64 total, qint64 elapsedMs)
{
    // Integer division: 25 % fills 5 of the 20 marks, and 99 % fills 19.
    const int filled = percentOf(sent, total) * barWidth / 100;
    return QStringLiteral("[%1%2] %3")
        .arg(QString(filled, QLatin1Char('#')), QString(barWidth - filled, QLatin1Char('.')),
             figures(sent, total, elapsedMs));
}

QString UploadProgress::line(qint64 sent, qint64 total, qint64 elapsedMs)
{
    return QStringLiteral("uploaded %1").arg(figures(sent, total, elapsedMs));
}

void UploadProgress::update(qint64 sent, qint64 total, qint64 elapsedMs)
{
    const int percent = percentOf(sent, total);
    if (!terminal_) {
        const int tenth = percent / 10;
        // lastTenth_ starts at 0, so nothing is logged below 10 %. A jump from 5 % to 35 % logs a
        // single line, at 35 %.
        if (tenth <= lastTenth_)
            return;
        lastTenth_ = tenth;
        std::fprintf(out_, "%s\n", qPrintable(line(sent, total, elapsedMs)));
        std::fflush(out_);
        return;
    }
    // The bar is redrawn when the percentage changes or when 250 ms have passed since the last
    // draw, which keeps the rate and time left fresh.
    if (percent == lastPercent_ && elapsedMs - lastDrawMs_ < redrawMs)
        return;
    lastPercent_ = percent;
    lastDrawMs_ = elapsedMs;
    // Clears to the end of the line: the figures may have become shorter.
    std::fprintf(out_, "\r%s\033[K", qPrintable(bar(sent, total, elapsedMs)));
    std::fflush(out_);
    drawn_ = true;
}

void UploadProgress::finish()
{
    if (!drawn_)
        return;
    std::fputc('\n', out_);
    std::fflush(out_);
    drawn_ = false;
}
