#pragma once

#include <QString>

// Moves this process, and so every process it starts from now on, into a new network
// namespace with only the loopback interface, up. As root that takes a network
// namespace alone; otherwise a user namespace around it, in which this user counts as
// root. Returns why when neither is allowed, empty on success.
//
// Call it before main() (a namespace-scope initialiser): a user namespace can only be
// made while the process has a single thread, and Qt's application object starts more.
QString enterOwnNetworkNamespace();
