/*
 * Turns a RecordProblem into words: text() in English for kesp-cli and the logs, and sentence() in
 * German through tr() for the window. Both switch on the same kinds and fill in where_, plus
 * detail_ for the kinds that carry one. Both give an empty string for Kind::None, whatever the
 * consequence. Consequence::GoingOn adds a closing clause saying that work goes on without
 * recording.
 */
#include "RecordProblem.h"

#include "RouterRecord.h"

namespace {

// The Debian package that brings a Qt SQL driver for the Qt this program was built with.
QString driverPackage(const QString& driver)
{
    // Only QPSQL maps to the PostgreSQL package; any other driver name is taken for SQLite.
    const QString kind = driver == QLatin1String("QPSQL") ? QStringLiteral("psql") : QStringLiteral("sqlite");
#if QT_VERSION_MAJOR >= 6
    // The Qt major version at build time picks the package family; for QPSQL under Qt 6 this gives
    // libqt6sql6-psql.
    return QStringLiteral("libqt6sql6-") + kind;
#else
    return QStringLiteral("libqt5sql5-") + kind;
#endif
}

} // namespace

QString RecordProblem::text(Consequence consequence) const
{
    QString what;
    switch (kind_) {
    case Kind::None:
        // Returns before the GoingOn clause is added, so an empty problem never reads as going on
        // without recording.
        return {};
    case Kind::BadLocation:
        what = QStringLiteral("record %1: %2").arg(where_, detail_);
        break;
    case Kind::Missing:
        what = QStringLiteral("nothing has been recorded at %1 yet").arg(where_);
        break;
    case Kind::SymbolicLink:
        what = QStringLiteral("record %1 is a symbolic link; give the file itself").arg(where_);
        break;
    case Kind::NotAFile:
        what = QStringLiteral("record %1 is a %2, not a record file").arg(where_, detail_);
        break;
    case Kind::CannotCreate:
        what = QStringLiteral("record %1 cannot be created: %2").arg(where_, detail_);
        break;
    case Kind::ReadOnly:
        what = QStringLiteral("record %1 is read-only; nothing can be recorded in it").arg(where_);
        break;
    case Kind::Locked:
        // detail_ holds the seconds waited, so a detail of 5 reads (waited 5 s).
        what = QStringLiteral("record %1 is locked by another program (waited %2 s)").arg(where_, detail_);
        break;
    case Kind::Corrupt:
        what = QStringLiteral("record %1 is damaged or not a database (%2)").arg(where_, detail_);
        break;
    case Kind::ForeignDatabase:
        what = QStringLiteral("record %1 is a database of another program; it is left as it is").arg(where_);
        break;
    case Kind::NewerSchema:
        // Sets the version found beside RouterRecord::schemaVersion, the one this build knows.
        what = QStringLiteral("record %1 was written by a newer version of this program (record version %2, this "
                              "one knows %3); it is left as it is")
                   .arg(where_, detail_, QString::number(RouterRecord::schemaVersion));
        break;
    case Kind::DriverMissing:
        // detail_ is both shown and passed to driverPackage(), so it has to be the driver's name,
        // such as QPSQL or QSQLITE.
        what = QStringLiteral("record %1 needs Qt's SQL driver %2, which is not installed (Debian package %3)")
                   .arg(where_, detail_, driverPackage(detail_));
        break;
    case Kind::CannotConnect:
        what = QStringLiteral("record %1: the database server did not accept the connection: %2").arg(where_, detail_);
        break;
    case Kind::Unreachable:
        what = QStringLiteral("record %1: the database server does not answer: %2").arg(where_, detail_);
        break;
    case Kind::Statement:
        what = QStringLiteral("record %1: the database refused to record: %2").arg(where_, detail_);
        break;
    }
    // Added after the switch so every kind ends the same way, e.g. "...is read-only; nothing can
    // be recorded in it; going on without recording".
    if (consequence == Consequence::GoingOn)
        what += QStringLiteral("; going on without recording");
    return what;
}

QString RecordProblem::sentence(Consequence consequence) const
{
    QString what;
    switch (kind_) {
    case Kind::None:
        return {};
    case Kind::BadLocation:
        // detail_ is inserted as given, so its words are not translated.
        what = tr("Die Aufzeichnung „%1“ lässt sich nicht öffnen: %2.").arg(where_, detail_);
        break;
    case Kind::Missing:
        what = tr("Unter %1 ist noch nichts aufgezeichnet.").arg(where_);
        break;
    case Kind::SymbolicLink:
        what = tr("Die Aufzeichnungsdatei %1 ist eine symbolische Verknüpfung; bitte die Datei selbst angeben.").arg(where_);
        break;
    case Kind::NotAFile:
        // Unlike text(), this leaves detail_ out and names both possibilities.
        what = tr("%1 ist keine Aufzeichnungsdatei, sondern ein Ordner oder eine Gerätedatei.").arg(where_);
        break;
    case Kind::CannotCreate:
        what = tr("Die Aufzeichnungsdatei %1 kann nicht angelegt werden (%2).").arg(where_, detail_);
        break;
    case Kind::ReadOnly:
        what = tr("Die Aufzeichnungsdatei %1 ist schreibgeschützt.").arg(where_);
        break;
    case Kind::Locked:
        what = tr("Die Aufzeichnungsdatei %1 ist von einem anderen Programm gesperrt (%2 s gewartet).").arg(where_, detail_);
        break;
    case Kind::Corrupt:
        what = tr("Die Aufzeichnungsdatei %1 ist beschädigt oder keine Datenbank (%2).").arg(where_, detail_);
        break;
    case Kind::ForeignDatabase:
        what = tr("%1 ist die Datenbank eines anderen Programms und bleibt unverändert.").arg(where_);
        break;
    case Kind::NewerSchema:
        what = tr("Die Aufzeichnung %1 stammt von einer neueren Version dieses Programms (Version %2, diese kennt %3) "
                  "und bleibt unverändert.")
                   .arg(where_, detail_, QString::number(RouterRecord::schemaVersion));
        break;
    case Kind::DriverMissing:
        what = tr("Für die Aufzeichnung %1 fehlt der Qt-SQL-Treiber %2 (Debian-Paket %3).")
                   .arg(where_, detail_, driverPackage(detail_));
        break;
    case Kind::CannotConnect:
        what = tr("Der Datenbankserver für die Aufzeichnung %1 hat die Verbindung nicht angenommen (%2).").arg(where_, detail_);
        break;
    case Kind::Unreachable:
        what = tr("Der Datenbankserver für die Aufzeichnung %1 antwortet nicht (%2).").arg(where_, detail_);
        break;
    case Kind::Statement:
        what = tr("Die Datenbank der Aufzeichnung %1 hat das Aufzeichnen verweigert (%2).").arg(where_, detail_);
        break;
    }
    if (consequence == Consequence::GoingOn)
        what += QLatin1Char(' ') + tr("Das Programm arbeitet ohne Aufzeichnung weiter.");
    return what;
}
