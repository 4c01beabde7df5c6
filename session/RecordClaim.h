#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// What became of a bench's claim on a serial number before a roll-out writes the router:
// taken, or passed over because another bench works on it or it is done in this record,
// with who and since when, as the one line a roll-out says about it.
class RecordClaim
{
    Q_DECLARE_TR_FUNCTIONS(RecordClaim)

public:
    enum class Verdict {
        Taken,
        HeldElsewhere,  // another bench claimed it and has not been silent past the timeout
        Done,           // configured or unchanged in this record (again takes it)
        NotRecorded,    // the record could not be asked (its problem says why)
    };

    Verdict verdict = Verdict::NotRecorded;
    QString serialNumber;
    // Taken: this bench; HeldElsewhere: the holder and when it claimed; Done: the bench
    // that finished it and when.
    QString workstation;
    qint64 process = 0;
    QDateTime since;
    QString result;  // Done: "configured" or "unchanged"

    bool taken() const { return verdict == Verdict::Taken; }

    // "RO0007: taken by bench-2 (process 4711) at 10:42:05; not configured", or
    // "RO0007: configured by bench-1 (process 812) at 10:40:01; not configured again
    // (--again takes it)"; empty when taken or not recorded. The serial number as the
    // router gave it is made visible.
    QString text() const;
    // The same in German for the window's roll-out.
    QString sentence() const;
};
