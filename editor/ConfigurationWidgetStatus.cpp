#include "editor/ConfigurationWidget.h"

#include "model/StatusTexts.h"
#include "editor/EditorLog.h"
#include "widgets/AlignmentView.h"
#include "widgets/SignalChartWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

// The live status: labels, the Port 1 lease and the wrong-PIN warning.

void ConfigurationWidget::updateStatus(const ConfigurationMap& status)
{
    signalStrength->setText(StatusTexts::signalStrength(status));
    signalChart->addReading(StatusTexts::signalReading(status));
    alignmentView->addReading(StatusTexts::signalReading(status), StatusTexts::mobileStatus(status));

    const int state = StatusTexts::modemState(status);
    mobileStatus->setText(StatusTexts::mobileStatus(status));
    if (state != lastModemState)
        qCDebug(lcEditor) << "modem state" << lastModemState << "->" << state;
    const bool enteredWrongPin =
        state == StatusTexts::wrongPinState && lastModemState != StatusTexts::wrongPinState;
    lastModemState = state;
    if (enteredWrongPin)
        showPinWarning();

    port1Status->setText(StatusTexts::port1Status(status));
    // With DHCP the address fields show the lease; with a static setup they hold what
    // the user typed and are left alone.
    if (wanEnabled->isChecked() && wanDhcp->isChecked()) {
        const StatusTexts::Lease lease = StatusTexts::port1Lease(status);
        wanAddressFields[0]->setText(lease.address);
        wanAddressFields[1]->setText(lease.netmask);
        wanAddressFields[2]->setText(lease.gateway);
        wanAddressFields[3]->setText(lease.primaryDns);
        wanAddressFields[4]->setText(lease.secondaryDns);
    }
    port2Status->setText(StatusTexts::port2Status(status));
    zepaStatus->setText(StatusTexts::remoteAccessStatus(status));
}

void ConfigurationWidget::showPinWarning()
{
    // One box says it all; a state flapping back to a wrong PIN while the box is still
    // open does not stack a second one on top.
    if (pinWarning)
        return;
    qCInfo(lcEditor) << "the SIM refused the PIN; clearing it from the form";

    // open(), not exec(): the box is window-modal for the user, but the status keeps
    // arriving and updating the labels underneath without a nested event loop that
    // would re-enter this function.
    pinWarning = new QMessageBox(QMessageBox::Warning, tr("PIN zurückgesetzt"),
                                 tr("Die PIN wurde automatisch zurückgesetzt da sie "
                                    "inkorrekt zu sein scheint."),
                                 QMessageBox::Ok, this);
    pinWarning->setObjectName(QStringLiteral("pinWarning"));
    pinWarning->setAttribute(Qt::WA_DeleteOnClose);
    connect(pinWarning, &QMessageBox::finished, this, &ConfigurationWidget::onPinWarningClosed);
    pinWarning->open();
}

void ConfigurationWidget::onPinWarningClosed()
{
    // The box deletes itself once its closing has run its course; a new warning must
    // not wait for that.
    pinWarning.clear();
    // Unchecking runs the PIN switch rule, which announces the change and disables the
    // field; the device keeps the wrong PIN until the user applies.
    pinEnabled->setChecked(false);
    pin->clear();
}
