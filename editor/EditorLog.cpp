/*
 * Defines the "kesp.editor" log category, in which debug messages stay off unless logging rules
 * enable them.
 */
#include "editor/EditorLog.h"

Q_LOGGING_CATEGORY(lcEditor, "kesp.editor", QtInfoMsg)
