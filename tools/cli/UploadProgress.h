#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>

// How far a firmware upload has got, on stderr. On a terminal a bar that redraws
// itself in place (percent, MB/s, time left); otherwise, for a log, one line each time
// another tenth of the image has left.
class UploadProgress
{
public:
    explicit UploadProgress(bool terminal, std::FILE* out = stderr);

    // sent of total bytes handed on after elapsedMs since the upload began.
    void update(qint64 sent, qint64 total, qint64 elapsedMs);
    // Ends the bar's line, if one is drawn.
    void finish();

    // The figures as shown: "[#####...............]  25 %   31.4 MB/s   0:02 left".
    static QString bar(qint64 sent, qint64 total, qint64 elapsedMs);
    // The same without the bar: "uploaded  25 %   31.4 MB/s   0:02 left".
    static QString line(qint64 sent, qint64 total, qint64 elapsedMs);

private:
    static QString figures(qint64 sent, qint64 total, qint64 elapsedMs);

    bool terminal_;
    std::FILE* out_;
    int lastPercent_ = -1;
    int lastTenth_ = 0; // a line at each tenth reached, the first at 10 %
    qint64 lastDrawMs_ = -1;
    bool drawn_ = false;
};
