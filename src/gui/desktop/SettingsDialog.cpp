/*
 * Builds a form over the history, quota and channel settings. It is filled when it opens from
 * LoadHistorySettings, ReadQuotaLimits and LoadYourChannels. Nothing is written while it is open:
 * accept writes every field at once and Cancel discards them. Its size and place are kept under
 * the name "Settings", like every secondary window.
 */
#include "gui/desktop/SettingsDialog.h"

#include "core/history/HistorySettings.h"
#include "core/quota/QuotaTexts.h"
#include "core/tracking/TrackedRun.h"
#include "core/tracking/TrackingSettings.h"
#include "gui/desktop/SecondaryWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

QSpinBox* NumberBox(QWidget* parent, const char* name, int minimum, int maximum, qint64 value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setGroupSeparatorShown(true);
    // Clamped in 64 bits before narrowing to int. A stored limit of 5,000,000,000 therefore shows
    // as the box's maximum rather than a wrapped number.
    box->setValue(int(std::clamp<qint64>(value, minimum, maximum)));
    return box;
}

} // namespace

QString SettingsDialog::RetentionNote()
{
    return QStringLiteral(
        "The YouTube API's developer policies ask that stored API data be deleted or refreshed "
        "after 30 days; keep runs longer only if your project is approved for longer storage.");
}

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(QStringLiteral("Korvelo - Settings"));
    const HistorySettings history = LoadHistorySettings();
    const QuotaLimits limits = ReadQuotaLimits();
    // Upper bound for both quota boxes. Their lower bound of 1 keeps a zero limit from being
    // entered.
    const int most = std::numeric_limits<int>::max();

    m_historyEnabled =
        new QCheckBox(QStringLiteral("&Keep the window's runs in the history"), this);
    m_historyEnabled->setObjectName(QStringLiteral("historyEnabled"));
    m_historyEnabled->setChecked(history.windowEnabled);

    m_retentionDays =
        NumberBox(this, "retentionDays", 0, 36500, std::max(0, history.retentionDays));
    m_retentionDays->setSpecialValueText(QStringLiteral("Never"));
    m_retentionDays->setSuffix(QStringLiteral(" days"));
    auto* note = new QLabel(RetentionNote(), this);
    note->setObjectName(QStringLiteral("retentionNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);

    m_searchesPerDay = NumberBox(this, "searchesPerDay", 1, most, limits.searches);
    m_unitsPerDay = NumberBox(this, "unitsPerDay", 1, most, limits.units);
    auto* limitsNote = new QLabel(
        QStringLiteral("The limits of your API project, as its quota page in the Google Cloud "
                       "console shows them (100 searches and 10,000 units a day unless raised)."),
        this);
    limitsNote->setTextFormat(Qt::PlainText);
    limitsNote->setWordWrap(true);

    // Ids are shown joined by ", " and are parsed back by ChannelIdsOfText on OK.
    m_channels = new QLineEdit(LoadYourChannels().join(QStringLiteral(", ")), this);
    m_channels->setObjectName(QStringLiteral("channels"));
    m_channels->setPlaceholderText(QStringLiteral("Channel ids, separated by commas"));

    auto* form = new QFormLayout;
    form->addRow(m_historyEnabled);
    form->addRow(QStringLiteral("&Delete runs older than:"), m_retentionDays);
    form->addRow(note);
    form->addRow(QStringLiteral("Daily &searches limit:"), m_searchesPerDay);
    form->addRow(QStringLiteral("Daily &units limit:"), m_unitsPerDay);
    form->addRow(limitsNote);
    form->addRow(QStringLiteral("Your &channels:"), m_channels);
    // The accessible names repeat the row labels without their mnemonic ampersands.
    m_retentionDays->setAccessibleName(QStringLiteral("Delete runs older than"));
    m_searchesPerDay->setAccessibleName(QStringLiteral("Daily searches limit"));
    m_unitsPerDay->setAccessibleName(QStringLiteral("Daily units limit"));
    m_channels->setAccessibleName(QStringLiteral("Your channels"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The mnemonics K, D, S, U, C, O and A stay distinct. Cancel takes A because the channels row
    // holds C.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("C&ancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // The stretch takes any extra height, keeping the form at the top and the buttons at the
    // bottom.
    layout->addStretch(1);
    layout->addWidget(buttons);
    // Called last, once the layout is built, so the restored or preferred 520×340 size applies to
    // the whole dialog.
    MakeSecondaryWindow(this, QStringLiteral("Settings"), QSize(520, 340));
}

void SettingsDialog::accept()
{
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    settings.setValue(QStringLiteral("History/Enabled"), m_historyEnabled->isChecked());
    // 0, shown as "Never", is written as 0, which keeps every run.
    settings.setValue(QStringLiteral("History/RetentionDays"), m_retentionDays->value());
    settings.setValue(QStringLiteral("Quota/SearchesPerDay"), m_searchesPerDay->value());
    settings.setValue(QStringLiteral("Quota/UnitsPerDay"), m_unitsPerDay->value());
    // Flushes the four values to storage before the channels are saved.
    settings.sync();
    SaveYourChannels(ChannelIdsOfText(m_channels->text()));
    QDialog::accept();
}
