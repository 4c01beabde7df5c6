#pragma once

#include "model/ConfigurationMap.h"
#include "model/RuleBreak.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <optional>

// A router's configuration kept in a file, to compare other routers with it or to bring
// a router (or its replacement) back to it. JSON, one object:
//
//   { "format": "kesp-rovured-configuration", "formatVersion": 1,
//     "model": "...", "serialNumber": "...", "firmwareRevision": "...",
//     "saved": "2026-12-16T05:40:00Z",
//     "configuration": { "dhcp.lan.limit": "150", ... } }
//
// model, serial number and firmware are the router's at saving time (empty when not
// known); the configuration holds every key a user sets, as text. It never holds what
// the router derives or detects by itself (the switch port lists, the detected IMSI),
// and the secrets (PIN, APN password, WiFi key) only when the user asks for them; a
// key missing from a file leaves the router's value alone.
//
// Reading refuses the whole file, naming the first problem, when it is not a regular
// file of at most 1 MiB (InputFile), not this format, of a newer format version, holds
// a key twice anywhere (JSON allows it; which value was meant is not known), a key that
// is not one a user sets, or a value the configuration rules refuse: nothing of a
// refused file is used. Writing never goes through a symbolic link (OutputFile).
class ConfigurationFile
{
    Q_DECLARE_TR_FUNCTIONS(ConfigurationFile)

public:
    static constexpr char formatName[] = "kesp-rovured-configuration";
    static constexpr int formatVersion = 1;

    struct Contents
    {
        QString model;
        QString serialNumber;
        QString firmwareRevision;
        QDateTime saved;
        ConfigurationMap configuration;
    };

    // The largest file read: some 500 times a real one.
    static constexpr qint64 largestFile = 1024 * 1024;

    enum class Problem {
        None,
        CannotRead,
        NotRegularFile,     // a folder, FIFO, device or socket; detail says which
        TooLarge,           // larger than largestFile
        CannotWrite,
        SymbolicLink,       // a file to write is a symbolic link
        NotJson,
        OtherFormat,
        NewerFormat,
        Malformed,          // a field of the wrong type
        DuplicateKey,       // a key twice in one object
        UnknownKey,         // not a configuration key of the router
        NotSetByUser,       // derived, detected or only shown: never taken from a file
        InvalidValue,       // the configuration rules refuse it
    };

    struct Refusal
    {
        Problem problem = Problem::None;
        // The key or field concerned; the file's format version for NewerFormat.
        QString subject;
        // The broken rule (English), or the system's error text for files.
        QString detail;
        // InvalidValue: the rule broken, which also says itself in German.
        RuleBreak ruleBreak = {};
    };

    // Whether a file holds the key: the keys a user sets.
    static bool holdsKey(const QString& key);
    // The pairs of a configuration whose keys a file holds: what a user sets, and so can
    // take back from a configuration recorded earlier.
    static ConfigurationMap userSet(const ConfigurationMap& configuration);
    // Why a file does not hold a key of the router: the key it follows, or that it is
    // only shown.
    static QString whyNotHeld(const QString& key);

    // What a file saved from a router holding configuration contains: every key a user
    // sets, with the value the router uses (its default when it stores none), the
    // secrets only when withSecrets is set; a key the router's firmware does not have
    // is left out.
    static Contents fromRouter(const ConfigurationMap& configuration, const QString& model,
                               const QString& serialNumber, const QString& firmwareRevision,
                               bool withSecrets, const QDateTime& saved);

    static QByteArray toJson(const Contents& contents);
    static std::optional<Contents> fromJson(const QByteArray& json, Refusal& refusal);

    // Writes the file whole or not at all. A file holding a secret is readable by its
    // owner only from the moment it exists.
    static bool save(const QString& fileName, const Contents& contents, Refusal& refusal);
    static std::optional<Contents> load(const QString& fileName, Refusal& refusal);

    // Whether the contents hold any of the secrets.
    static bool holdsSecrets(const Contents& contents);

    // The refusal in English for the command-line tool and the logs (text()), and in
    // German for the window (sentence()); what came from the file is shown escaped
    // (OutsideText).
    static QString text(const Refusal& refusal);
    static QString sentence(const Refusal& refusal);
};
