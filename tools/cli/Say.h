#pragma once

#include <QString>

// What kesp-cli tells the user, on stderr: what happens, and what went wrong in one line
// after the command's name ("kesp-cli get: ..."). stdout keeps to the results.
namespace Say {

// The command whose lines these are; set once, when the command is known.
void setCommand(const QString& command);
const QString& command();
// "kesp-cli COMMAND: text".
void problem(const QString& text);
// The line as it is.
void line(const QString& text);

} // namespace Say
