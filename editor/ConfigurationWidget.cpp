#include "editor/ConfigurationWidget.h"

#include "editor/ConfigurationPageSelectionItem.h"
#include "editor/EditorLog.h"
#include "editor/FormParts.h"
#include "model/ConfigurationKeys.h"
#include "model/ConfigurationPayload.h"
#include "model/ConfigurationValues.h"
#include "model/OutsideText.h"
#include "widgets/AlignmentView.h"
#include "widgets/KespColors.h"
#include "widgets/PlainTextValidator.h"
#include "widgets/SignalChartWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace FormParts;

namespace {

using Rules = ConfigurationRules;
namespace Keys = ConfigurationKeys;
using ConfigurationValues::on;

} // namespace

ConfigurationWidget::ConfigurationWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("configurationWidget"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The selector sits on the dark band of the background picture, right of the logo.
    auto* selectorRow = new QHBoxLayout;
    selectorRow->setContentsMargins(0, 0, 0, 0);
    selectorRow->setSpacing(0);
    selectorRow->addSpacing(176);
    pageSelector = named(new QListWidget(this), "pageSelector");
    selectorRow->addWidget(pageSelector);
    selectorRow->addStretch(1);
    outer->addLayout(selectorRow);

    QPalette selectorPalette = pageSelector->palette();
    selectorPalette.setColor(QPalette::Base, Qt::transparent);
    selectorPalette.setColor(QPalette::Text, QColor(255, 255, 255));
    selectorPalette.setColor(QPalette::Highlight, Qt::transparent);
    selectorPalette.setColor(QPalette::Inactive, QPalette::HighlightedText, KespColors::accent);
    pageSelector->setPalette(selectorPalette);
    pageSelector->setStyleSheet(QStringLiteral(
        "QListView::item { border: none; background: none; }"
        "QListView::item:selected { border: none; background: none; }"
        "QListView::item:hover { border: none; background: none; }"));
    QFont selectorFont = pageSelector->font();
    selectorFont.setPointSize(10);
    pageSelector->setFont(selectorFont);
    pageSelector->setFrameStyle(0);
    pageSelector->setFocusPolicy(Qt::NoFocus);
    pageSelector->setAutoFillBackground(false);
    pageSelector->setBackgroundRole(QPalette::NoRole);
    pageSelector->setViewMode(QListView::IconMode);
    pageSelector->setFlow(QListView::LeftToRight);
    pageSelector->setGridSize(QSize(64, 64));
    pageSelector->setIconSize(QSize(32, 32));
    pageSelector->setFixedSize(500, 64);
    pageSelector->setDragEnabled(false);
    // Icon mode would otherwise let the user shove the icons around.
    pageSelector->setMovement(QListView::Static);
    pageSelector->setSelectionMode(QAbstractItemView::SingleSelection);
    pageSelector->setSelectionRectVisible(false);

    const struct
    {
        const char* text;
        const char* iconBase;
    } pages[] = {
        {QT_TR_NOOP("Mobile"), ":Icons/Mobile"},
        {QT_TR_NOOP("Port 1"), ":Icons/Port1"},
        {QT_TR_NOOP("LAN"), ":Icons/LAN"},
        {QT_TR_NOOP("WiFi"), ":Icons/WiFi"},
        {QT_TR_NOOP("ZEPA"), ":Icons/ZEPA"},
        {QT_TR_NOOP("Sicherheit"), ":Icons/Security"},
        {QT_TR_NOOP("Erweitert"), ":Icons/Firmware"},
    };
    for (const auto& page : pages) {
        const QString base = QLatin1String(page.iconBase);
        QIcon icon;
        icon.addFile(base + QLatin1String(".png"), QSize(), QIcon::Normal, QIcon::Off);
        icon.addFile(base + QLatin1String("-Selected.png"), QSize(), QIcon::Selected, QIcon::Off);
        auto* item = new ConfigurationPageSelectionItem(icon, tr(page.text));
        item->setTextAlignment(Qt::AlignCenter);
        pageSelector->addItem(item);
    }
    // The 64-pixel grid was laid out for a narrow system font. Where the default font
    // runs wider, "Sicherheit" and "Erweitert" would be elided; narrowing the same font
    // at the same size keeps every page name whole. The item draws its text with a
    // small margin on either side.
    const int textWidth = pageSelector->gridSize().width() - 10;
    int widestName = 0;
    for (int row = 0; row < pageSelector->count(); ++row)
        widestName = qMax(widestName, QFontMetrics(selectorFont)
                                          .horizontalAdvance(pageSelector->item(row)->text()));
    if (widestName > textWidth) {
        selectorFont.setStretch(100 * textWidth / widestName);
        pageSelector->setFont(selectorFont);
    }

    auto* container = named(new QWidget(this), "pageContainer");
    auto* containerLayout = new QVBoxLayout(container);
    pageStack = named(new QStackedWidget(container), "pageStack");
    containerLayout->addWidget(pageStack);
    pageStack->addWidget(createMobilePage());
    pageStack->addWidget(createPort1Page());
    pageStack->addWidget(createLanPage());
    pageStack->addWidget(createWifiPage());
    pageStack->addWidget(createZepaPage());
    pageStack->addWidget(createSecurityPage());
    pageStack->addWidget(createAdvancedPage());

    // How the last action went; read out by a screen reader as it changes.
    outcomeLine = named(new QLabel(container), "outcomeLine");
    outcomeLine->setAlignment(Qt::AlignCenter);
    outcomeLine->setWordWrap(true);
    containerLayout->addWidget(outcomeLine);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    auto* buttons = named(new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Reset
                                                   | QDialogButtonBox::Cancel,
                                               container),
                          "buttonBox");
    applyButton = named(buttons->button(QDialogButtonBox::Apply), "applyButton");
    resetButton = named(buttons->button(QDialogButtonBox::Reset), "resetButton");
    QPushButton* cancelButton = named(buttons->button(QDialogButtonBox::Cancel), "cancelButton");
    applyButton->setText(tr("Anwenden"));
    resetButton->setText(tr("Änderungen verwerfen"));
    cancelButton->setText(tr("Abbrechen"));
    // 380 pixels hold the three German texts in a narrow system font; with a wider one
    // the box grows rather than cutting "Änderungen verwerfen" off.
    buttons->setFixedWidth(qMax(380, buttons->sizeHint().width()));
    buttonRow->addWidget(buttons);
    buttonRow->addStretch(1);
    containerLayout->addLayout(buttonRow);
    outer->addWidget(container);

    // The buttons answer at mouse-down: the owner acts before the release, and moving
    // off the button before releasing does not take the press back.
    connect(applyButton, &QPushButton::pressed, this, &ConfigurationWidget::applyButtonPressed);
    // The focus goes to the form before the button it sat on turns grey; it would move on
    // to "Abbrechen" otherwise, where one key ends the configuration.
    connect(resetButton, &QPushButton::pressed, this, &ConfigurationWidget::focusFirstField);
    connect(resetButton, &QPushButton::pressed, this, &ConfigurationWidget::resetButtonPressed);
    connect(cancelButton, &QPushButton::pressed, this, &ConfigurationWidget::cancelButtonPressed);
    connect(pageSelector, &QListWidget::currentRowChanged, pageStack,
            &QStackedWidget::setCurrentIndex);
    pageSelector->setCurrentRow(0);

    // Free text travels as one line of key=value text; no field takes a line break.
    for (QLineEdit* field : {apn, apnUsername, apnPassword, ssid, wifiKey})
        field->setValidator(new PlainTextValidator(field));

    // Laid over the whole editor when opened, outside its layout.
    alignmentView = new AlignmentView(this);
    connect(alignmentView, &AlignmentView::closed, this, [this] { emit alignmentViewShown(false); });

    bindFields();
    notes = std::make_unique<FieldNotes>(*pageSelector, *pageStack);
    // Connected last, so that building the pages with their initial states says nothing.
    connectFieldRules();
}

void ConfigurationWidget::openAlignmentView()
{
    if (!alignmentView->isHidden())
        return;
    alignmentView->open();
    emit alignmentViewShown(true);
}

void ConfigurationWidget::hideEvent(QHideEvent* event)
{
    // The editor goes when the connection ends; the view is not left open for the next.
    alignmentView->dismiss();
    QWidget::hideEvent(event);
}

void ConfigurationWidget::resizeEvent(QResizeEvent* event)
{
    alignmentView->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void ConfigurationWidget::setDeviceInfo(const QString& model, const QString& serialNumber,
                                        const QString& firmwareRevision)
{
    // Another router, or the same one again: nothing of the last one's form is noted.
    notes->clear();
    showOutcome({});
    modelLabel->setText(model);
    serialNumberField->setText(serialNumber);
    firmwareLabel->setText(firmwareRevision);
    this->firmwareRevision = firmwareRevision;
    // The window calls this for every device it connects to, also for the same one
    // again: the chart shows this connection's readings only.
    signalChart->clear();
    alignmentView->clear();

    // Versions that do not parse are development builds; they get the option.
    const bool available = Rules::firmwareHas(QLatin1String(Keys::minimizeMobileTraffic), firmwareRevision);
    qCDebug(lcEditor) << "device" << model << "firmware" << firmwareRevision
                      << (available ? "can" : "cannot") << "minimise mobile traffic";

    minimizeTraffic->setEnabled(available);
    if (available) {
        minimizeTraffic->setToolTip(
            tr("Das KESP Rovured M sendet in diesem Modus so wenig\n"
               "Daten wie nur möglich über die mobile Verbindung.\n"
               "Durch das Aktivieren dieser Option können nicht alle\n"
               "Statuszustände des Gateways zuverlässig ermittelt werden."));
    } else {
        minimizeTraffic->setToolTip(
            tr("Um dieses Feature aktivieren zu können, muss die Firmware Ihres\n"
               "KESP Rovured M auf Version %1 oder neuer aktualisiert werden!")
                .arg(Rules::firstFirmwareWith(QLatin1String(Keys::minimizeMobileTraffic))));
    }
}

void ConfigurationWidget::loadConfiguration(const ConfigurationMap& configuration)
{
    qCDebug(lcEditor) << "loading a configuration of" << configuration.size() << "keys";
    // Standby is offered only where it is on: the form has no way to switch it on.
    const bool standbyOn = Rules::effectiveValue(configuration, QLatin1String(Keys::mobileDisabled)) == on;
    standbyLabel->setVisible(standbyOn);
    standby->parentWidget()->setVisible(standbyOn);

    bindings.load(configuration);
    // setText() says nothing when the text stays the same, and the field starts out
    // empty without colour: an empty key loaded first would not look as wrong as it is.
    recolorWifiKey();

    // The rules announced changes while loading; what was just loaded is by definition
    // unchanged.
    setHasNoChanges();
    // With standby on, the owner judges the freshly loaded form once more, so the
    // buttons show its verdict rather than the blanket reset above.
    if (standbyOn)
        emit mightHaveChanges();
}

ConfigurationMap ConfigurationWidget::collectConfiguration(const ConfigurationMap& loadedConfiguration,
                                                           bool& configIsValid) const
{
    // Every key the user did not change goes back as the router stores it, so the plan
    // holds the user's changes and what follows from them.
    ConfigurationMap values = Rules::keepUnedited(bindings.collect(loadedConfiguration), loadedConfiguration);
    userChanges = ConfigurationPayload::changes(loadedConfiguration, values);
    judgedAgainst = loadedConfiguration;
    // The model's rules judge the changes against the rest of the configuration; the
    // first rule broken is what the Apply button's tooltip names.
    plan = WritePlan::prepare(loadedConfiguration, userChanges, firmwareRevision);
    // The switch port lists, the IMSI reset and the emptied WAN addresses follow the
    // boxes the user switched, and only those.
    for (auto it = plan.pairs().cbegin(); it != plan.pairs().cend(); ++it)
        values.insert(it.key(), it.value());
    lastRuleBreak = plan.ruleBreak();
    // The PIN switch exists only in the form: switched on, it needs a PIN.
    if (lastRuleBreak.isEmpty() && pinEnabled->isChecked() && pin->text().isEmpty())
        lastRuleBreak = RuleBreak(QLatin1String(Keys::pinCode), RuleBreak::Reason::Pin);
    configIsValid = lastRuleBreak.isEmpty();
    return values;
}

QString ConfigurationWidget::labelOf(const QWidget* field) const
{
    // The field's row label names it; the second DNS field has none of its own.
    QString name;
    if (const auto* label = findChild<QLabel*>(field->objectName() + QLatin1String("Label")))
        name = label->text();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    if (name.trimmed().isEmpty())
        name = tr("DNS Server (zweiter)");
    return name.trimmed();
}

QString ConfigurationWidget::pageOf(const QWidget* field) const
{
    for (int row = 0; row < pageStack->count(); ++row) {
        if (pageStack->widget(row)->isAncestorOf(field))
            return pageSelector->item(row)->text();
    }
    return {};
}

QString ConfigurationWidget::fieldName(const QString& key) const
{
    const QWidget* field = bindings.fieldOf(key);
    if (!field)
        return OutsideText::visible(key);
    return tr("„%1“ auf der Seite „%2“").arg(labelOf(field), pageOf(field));
}

QString ConfigurationWidget::invalidFieldText(const RuleBreak& broken) const
{
    const QWidget* field = bindings.fieldOf(broken.key());
    if (!field)
        return tr("Anwenden ist nicht möglich.\n%1").arg(broken.sentence());
    return tr("Anwenden ist nicht möglich: „%1“ auf der Seite „%2“ ist ungültig.\n%3")
        .arg(labelOf(field), pageOf(field), broken.sentence());
}

void ConfigurationWidget::setHasChanges(bool hasChanges, bool configIsValid)
{
    applyButton->setEnabled(hasChanges && configIsValid);
    resetButton->setEnabled(hasChanges);
    // A grey button alone does not say why; the first rule broken does, and its field
    // is marked as an address field marks an invalid entry and says the rule on hover.
    const bool broken = !configIsValid && !lastRuleBreak.isEmpty();
    applyButton->setToolTip(broken ? invalidFieldText(lastRuleBreak) : QString());
    notes->setInvalid(broken ? bindings.fieldOf(lastRuleBreak.key()) : nullptr, lastRuleBreak.sentence());
    // Where the form differs from the router, until applied or discarded.
    notes->setChanged(hasChanges ? bindings.changedFields(userChanges, judgedAgainst)
                                 : QMap<QWidget*, std::optional<QString>>());
}

void ConfigurationWidget::setHasNoChanges()
{
    notes->setInvalid(nullptr, {});
    notes->setChanged({});
    applyButton->setEnabled(false);
    resetButton->setEnabled(false);
    applyButton->setToolTip(QString());
}


void ConfigurationWidget::showOutcome(const QString& text)
{
    outcomeLine->setText(text);
    outcomeLine->setAccessibleName(text);
}

QString ConfigurationWidget::outcome() const
{
    return outcomeLine->text();
}

void ConfigurationWidget::focusFirstField()
{
    pageSelector->setCurrentRow(0);
    const QWidget* page = pageStack->widget(0);
    for (const ConfigurationBindings::Binding& binding : bindings.all()) {
        // The PIN's field is governed by its switch, which comes first on the page.
        QWidget* field = binding.kind == ConfigurationBindings::Kind::Pin ? binding.second : binding.field;
        if (page->isAncestorOf(field) && field->isVisibleTo(page) && field->isEnabled()) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
