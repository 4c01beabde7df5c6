#pragma once

#include "editor/ConfigurationWidget.h"
#include "widgets/KespColors.h"

#include "ConfigurationExamples.h"

#include <QLineEdit>
#include <QPalette>
#include <QtGlobal>

// Finds a field of the editor by its object name; a missing one ends the test run,
// since every later check on it would be meaningless.
template<typename Widget>
Widget* editorChild(const ConfigurationWidget& editor, const char* objectName)
{
    auto* widget = editor.findChild<Widget*>(QLatin1String(objectName));
    if (!widget)
        qFatal("the editor has no %s named \"%s\"", Widget::staticMetaObject.className(),
               objectName);
    return widget;
}

inline bool isMarkedInvalid(const QWidget* field)
{
    return field->palette().color(QPalette::Active, QPalette::Base) == KespColors::invalidInput;
}

