#pragma once

// FirmwareVersion lives with the other rules about a router in model/, where the editor
// and the command-line tool reach it too; the window's code names it by this header.
#include "model/FirmwareVersion.h"
