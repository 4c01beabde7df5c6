#pragma once

#include "model/FirmwareVersion.h"

#include <QString>

// Whether this tool may configure a router, judged by the firmware revision it
// announces. The window asks or refuses by it, and kesp-cli ends or warns by it.
class FirmwareAdmission
{
public:
    enum class Verdict {
        Official,     // a release or pre-release this tool knows how to configure
        Unofficial,   // a development build or a revision that does not parse: ask first
        TooNew,       // a firmware this tool predates: refused
    };

    // The first firmware line this tool does not know; everything from here on, its
    // pre-releases included, is too new.
    static constexpr int firstTooNewMajor = 2;
    static constexpr int firstTooNewMinor = 1;
    static constexpr int firstTooNewPatch = 0;

    static Verdict judge(const FirmwareVersion& version);
    static Verdict judge(const QString& revision);
};
