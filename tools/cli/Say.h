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

enum class Answer { Yes, No, CannotAsk };
// Asks the question on the terminal ([y/N]); Yes at once when --yes was given. Without a
// terminal to ask on it says "add --yes to <withoutQuestion>" and answers CannotAsk.
Answer confirm(const QString& question, bool yesGiven, const QString& withoutQuestion);

} // namespace Say
