#pragma once

#include "model/ConfigurationMap.h"
#include "model/RuleBreak.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The values of their own that some routers of a roll-out get: a CSV table (comma or
// semicolon separated, UTF-8), the header "serialNumber" and then configuration keys a
// user sets, one row per router. A row's values override the profile's; an empty cell
// leaves the profile's value.
//
// Read whole before any router is touched, and refused whole, naming row and column,
// when a key is not one a user sets, a serial number is empty or stands twice, a row
// has more or fewer cells than the header, or a router's values (profile and row
// together) break a rule a file's values are judged by.
class UnitsTable
{
    Q_DECLARE_TR_FUNCTIONS(UnitsTable)

public:
    static constexpr char serialColumn[] = "serialNumber";

    enum class Problem {
        None,
        CannotRead,       // detail: InputFile's description
        NotCsv,           // detail: what is wrong
        NotUtf8,
        NoSerialColumn,   // the first header cell is not serialNumber
        DuplicateColumn,
        UnknownKey,
        NotSetByUser,     // detail: why
        CellCount,        // detail: how many there are and how many the header has
        EmptySerial,
        DuplicateSerial,  // detail: the row where it stood first
        InvalidValue,     // ruleBreak: the rule
    };

    struct Refusal
    {
        Problem problem = Problem::None;
        // 1 = the header, as a spreadsheet numbers its rows; 0 when no row is concerned.
        int row = 0;
        QString column;
        QString detail;
        RuleBreak ruleBreak = {};
    };

    static std::optional<UnitsTable> fromCsv(const QByteArray& bytes, const ConfigurationMap& profile,
                                             Refusal& refusal);
    static std::optional<UnitsTable> load(const QString& fileName, const ConfigurationMap& profile,
                                          Refusal& refusal);

    bool holds(const QString& serialNumber) const { return rows_.contains(serialNumber); }
    // The row's own values (its empty cells left out).
    ConfigurationMap values(const QString& serialNumber) const { return rows_.value(serialNumber); }
    // What a roll-out gives the router: the profile's values with its own row's over
    // them (a router without a row gets the profile's).
    ConfigurationMap valuesFor(const ConfigurationMap& profile, const QString& serialNumber) const;
    int size() const { return int(rows_.size()); }
    const QStringList& keys() const { return keys_; }
    // The routers in the order of their rows.
    const QStringList& serialNumbers() const { return serials_; }
    // What the table's cells are separated by; a roll-out's new report takes it over.
    QChar separator() const { return separator_; }

    // In English for the command-line tool (text()) and in German for the window
    // (sentence()); the table's own text shown escaped.
    static QString text(const Refusal& refusal);
    static QString sentence(const Refusal& refusal);

private:
    QStringList keys_;
    QStringList serials_;
    QChar separator_ = QLatin1Char(',');
    QHash<QString, ConfigurationMap> rows_;
};
