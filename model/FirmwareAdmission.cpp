#include "model/FirmwareAdmission.h"

#include <tuple>

FirmwareAdmission::Verdict FirmwareAdmission::judge(const FirmwareVersion& version)
{
    // A revision that does not parse says nothing about its age; the user decides.
    if (!version.isValid())
        return Verdict::Unofficial;
    // The numbers alone decide, in order: 2.1.0-beta1 belongs to the 2.1 line although
    // it sorts before 2.1.0, and 3.0.0 is as new as anything after 2.1.0.
    if (std::make_tuple(version.major, version.minor, version.patch)
        >= std::make_tuple(firstTooNewMajor, firstTooNewMinor, firstTooNewPatch))
        return Verdict::TooNew;
    if (!version.build.isEmpty())
        return Verdict::Unofficial;
    return Verdict::Official;
}

FirmwareAdmission::Verdict FirmwareAdmission::judge(const QString& revision)
{
    return judge(FirmwareVersion(revision.toUtf8()));
}
