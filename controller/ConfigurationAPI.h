#pragma once

#include <session/AnswerDeadlines.h>
#include <session/RouterLink.h>

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

// The one object between the device link and the window: the link (RouterLink) with
// the dialogs of the firmware update on top. Everything runs on the GUI thread.
class ConfigurationAPI : public RouterLink
{
    Q_OBJECT

public:
    // The program passes nothing but the dialog parent. A serial number limits the
    // reported devices to that one; tests listen on another port (0 picks a free one)
    // and shorten the deadlines.
    explicit ConfigurationAPI(QWidget* dialogParent = nullptr, const QString& serial = {},
                              quint16 discoveryPort = kesp::connect::devicePort,
                              const AnswerDeadlines& deadlines = {});
    ~ConfigurationAPI() override;

    // Lets the user choose an image and uploads it, with a busy dialog and message boxes.
    Q_INVOKABLE void updateFirmware();
    // Lets the user choose an image file, then uploadFirmware.
    void updateFirmware(Started started, Finished finished);

    // Why the last upload failed before anything was sent, in the user's words (German);
    // empty when the file was read and its image sound.
    QString firmwareRefusalText() const;

private:
    QWidget* dialogParent;
    QPointer<QProgressDialog> progressDialog;
};
