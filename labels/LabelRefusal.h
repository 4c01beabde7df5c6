#pragma once

#include <QCoreApplication>
#include <QString>

// Why labels were not written: which router, which value or file, and what is wrong.
// Said in English for kesp-cli and its log (text()) and in German for the window
// (sentence()). A WiFi key never is part of it.
class LabelRefusal
{
    Q_DECLARE_TR_FUNCTIONS(LabelRefusal)

public:
    enum class Problem {
        None,
        UnknownValue,      // subject: the key the label shows that the values do not hold
        NotInTable,        // the serial number asked for has no row in the units table
        NotDone,           // the report does not name the router configured or unchanged
        NoRouters,         // nothing to label
        SerialNotCode128,  // the serial number has a character Code 128 cannot carry
        SerialTooLong,     // its Code 128 does not fit the label
        WifiCodeTooLong,   // name and key do not fit a QR code on the label
        TextTooLong,       // name or key do not fit the label even small and wrapped
        Exists,            // the file exists and was to be kept
        SymbolicLink,
        CannotWrite,       // subject: the system's reason
    };

    LabelRefusal() = default;
    LabelRefusal(Problem problem, QString serialNumber = {}, QString subject = {})
        : problem(problem), serialNumber(std::move(serialNumber)), subject(std::move(subject))
    {
    }

    bool isEmpty() const { return problem == Problem::None; }

    // In English, for kesp-cli: "RO0003: ..."; fileName for the file problems.
    QString text(const QString& fileName = {}) const;
    // In German, for the window.
    QString sentence(const QString& fileName = {}) const;

    Problem problem = Problem::None;
    QString serialNumber;
    QString subject;
};
