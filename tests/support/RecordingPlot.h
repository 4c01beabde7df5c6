#pragma once

#include <QString>
#include <QVector>

// Draws recordings of 16-bit mono samples to a PNG file for a look by eye: one row per
// recording, its waveform over a stretch of time, and beside it one beep's first
// milliseconds drawn sample by sample, where a fade-in or a click shows.
class RecordingPlot
{
public:
    struct Row
    {
        QString title;
        QVector<qint16> samples;
        // Where the beep to look at closely starts, in the recording; the times on the
        // axes count from there.
        double originMs = 0;
        // How much of the recording is shown, from a little before the origin.
        double spanMs = 1000;
    };

    static constexpr double leadMs = 40;
    static constexpr double closeUpLeadMs = 2;
    static constexpr double closeUpSpanMs = 14;

    // False when the file cannot be written.
    static bool write(const QString& path, const QVector<Row>& rows, int sampleRate);
};
