#pragma once

#include <QtGlobal>

// A port number that is free on ::1 for TCP and on every address for UDP: a window's or
// link's discovery listens on it, and a simulated router serves on the same number, as
// a device serves on the port it announces to. It lies below the kernel's range for the
// local ends of connections, so no connection of a test running beside takes it before
// the simulator listens on it. Port 0 would not do for the discovery: it would pick a new
// number each time it starts listening again, and the simulator serves on one.
// 0 when none was found.
quint16 freeSharedPort();
