/*
 * Lists the stored schedules with their timing, next and last run, how the last run ended and the
 * scheduler's state, and adds or removes schedules built from the keyword lines and search options
 * given at construction. Refresh rebuilds the list from ReadScheduleOverviews over the book and
 * the system scheduler, keeping the chosen row by its name. AddClick and RemoveClick change both
 * through AddSchedule and RemoveSchedule, then call Refresh. UpdateControls keeps the weekday box
 * and the Remove button in step with the repeat choice and the current row. Input problems come as
 * UserError and are shown in the error box.
 */
#include "gui/SchedulesDialog.h"

#include "core/UserError.h"
#include "core/schedule/ScheduleBook.h"
#include "core/search/KeywordList.h"
#include "gui/platform/MessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Same order as the header labels set in the constructor; Refresh fills each row's texts in this
// order.
enum Column
{
    NameColumn,
    WhenColumn,
    NextColumn,
    LastColumn,
    EndedColumn,
    SchedulerColumn,
};

// An invalid time, such as a schedule with no next start, shows as "-"; otherwise local time in
// the system locale's short format.
QString ShortTime(const QDateTime& time)
{
    return time.isValid() ? QLocale::system().toString(time.toLocalTime(), QLocale::ShortFormat)
                          : QStringLiteral("-");
}

// Upper-cases only the first character, so "abc" becomes "Abc"; an empty text stays empty.
QString Capitalized(const QString& text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

} // namespace

SchedulesDialog::SchedulesDialog(QWidget* parent, const QStringList& keywordLines,
                                 const SearchOptions& options)
    : QDialog(parent), m_keywordLines(keywordLines), m_options(options),
      m_book(std::make_unique<ScheduleBook>()), m_scheduler(MakeSystemScheduler())
{
    setObjectName(QStringLiteral("schedulesDialog"));
    setWindowTitle(QStringLiteral("Korvelo - Schedules"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("scheduleList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("When"),
                             QStringLiteral("Next run"), QStringLiteral("Last run"),
                             QStringLiteral("How it ended"), QStringLiteral("Scheduler")});
    m_list->header()->setStretchLastSection(true);
    m_list->setWordWrap(false);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("scheduleNote"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->hide();

    auto* addBox = new QGroupBox(
        QStringLiteral("New schedule of the current keyword list and search options"), this);
    m_name = new QLineEdit(addBox);
    m_name->setObjectName(QStringLiteral("scheduleName"));
    m_name->setMaxLength(ScheduleNameMaxLength);
    m_repeat = new QComboBox(addBox);
    m_repeat->setObjectName(QStringLiteral("scheduleRepeat"));
    m_repeat->addItems({QStringLiteral("Daily"), QStringLiteral("Weekly")});
    m_day = new QComboBox(addBox);
    m_day->setObjectName(QStringLiteral("scheduleDay"));
    // Combo index 0 to 6 stands for days 1 to 7; AddClick adds 1 back to the index.
    for (int day = 1; day <= 7; ++day)
        m_day->addItem(WeekdayName(day));
    // A new schedule starts at 08:00 unless the time is changed.
    m_time = new QTimeEdit(QTime(8, 0), addBox);
    m_time->setObjectName(QStringLiteral("scheduleTime"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_folder = new QLineEdit(addBox);
    m_folder->setObjectName(QStringLiteral("scheduleFolder"));
    m_addButton = new QPushButton(QStringLiteral("&Add"), addBox);
    m_addButton->setObjectName(QStringLiteral("addScheduleButton"));

    auto* when = new QHBoxLayout;
    when->addWidget(m_repeat);
    when->addWidget(m_day);
    when->addWidget(m_time);
    when->addStretch();
    auto* whenLabel = new QLabel(QStringLiteral("&When:"), addBox);
    whenLabel->setBuddy(m_repeat);
    auto* add = new QHBoxLayout;
    add->addWidget(m_addButton);
    add->addStretch();
    auto* form = new QFormLayout(addBox);
    form->addRow(QStringLiteral("&Name:"), m_name);
    form->addRow(whenLabel, when);
    form->addRow(QStringLiteral("&Folder:"), m_folder);
    form->addRow(QString(), add);

    auto* buttons = new QDialogButtonBox(this);
    m_removeButton = buttons->addButton(QStringLiteral("&Remove"), QDialogButtonBox::ActionRole);
    m_removeButton->setObjectName(QStringLiteral("removeScheduleButton"));
    QPushButton* closeButton = buttons->addButton(QDialogButtonBox::Close);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_note);
    layout->addWidget(addBox);
    layout->addWidget(buttons);
    resize(900, 460);

    connect(m_addButton, &QPushButton::clicked, this, &SchedulesDialog::AddClick);
    connect(m_removeButton, &QPushButton::clicked, this, &SchedulesDialog::RemoveClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_repeat, &QComboBox::currentIndexChanged, this, &SchedulesDialog::UpdateControls);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &SchedulesDialog::UpdateControls);
    // While Folder is empty, the placeholder shows the default folder for the typed name ("NAME"
    // while no name is typed), the folder AddClick uses in that case.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& name) {
        m_folder->setPlaceholderText(QDir::toNativeSeparators(
            DefaultScheduleFolder(name.isEmpty() ? QStringLiteral("NAME") : name)));
    });
    // WidgetShortcut: Delete removes only while the list has focus, so Delete in the text fields
    // still edits text.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, m_list);
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &SchedulesDialog::RemoveClick);
    m_folder->setPlaceholderText(
        QDir::toNativeSeparators(DefaultScheduleFolder(QStringLiteral("NAME"))));

    // Fills the list and sets the Remove button's state before the dialog is first shown.
    Refresh();
    m_name->setFocus();
}

SchedulesDialog::~SchedulesDialog() = default;

void SchedulesDialog::Refresh()
{
    // The name is taken before clear deletes the items; the row with that name becomes current
    // again below, the last one if several match.
    const QString chosen =
        m_list->currentItem() ? m_list->currentItem()->text(NameColumn) : QString();
    m_list->clear();
    QString problem;
    // The problem text, if any, is shown in the note under the list rather than as a box.
    const QList<ScheduleOverview> overviews =
        ReadScheduleOverviews(*m_book, *m_scheduler, QDateTime::currentDateTime(), &problem);
    for (const ScheduleOverview& overview : overviews) {
        const QString ended = Capitalized(LastRunStateText(overview.lastRun));
        const QString scheduler = overview.task.active
                                      ? QStringLiteral("Active")
                                      : QStringLiteral("Not active: ") + overview.task.problem;
        auto* item = new QTreeWidgetItem(
            m_list,
            {overview.schedule.name, TimingText(overview.schedule.timing),
             ShortTime(overview.nextStart),
             overview.lastRun ? ShortTime(overview.lastRun->startedUtc) : QStringLiteral("-"),
             ended, scheduler});
        item->setToolTip(EndedColumn, ended);
        // An inactive row's tooltip adds the remedy on a second line after the problem.
        item->setToolTip(SchedulerColumn, overview.task.active ? scheduler
                                                               : scheduler + QStringLiteral("\n") +
                                                                     overview.task.remedy);
        item->setToolTip(NameColumn, QDir::toNativeSeparators(overview.schedule.folder));
        if (overview.schedule.name == chosen)
            m_list->setCurrentItem(item);
    }
    // All columns but the last are fitted; the last stretches to the width left.
    for (int column = 0; column < SchedulerColumn; ++column)
        m_list->resizeColumnToContents(column);
    m_note->setText(problem);
    m_note->setVisible(!problem.isEmpty());
    // With no earlier choice found, the first row is chosen, so Remove is enabled whenever the
    // list has rows.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    UpdateControls();
}

void SchedulesDialog::UpdateControls()
{
    // Index 1 is "Weekly"; a daily schedule has no weekday to choose.
    m_day->setEnabled(m_repeat->currentIndex() == 1);
    m_removeButton->setEnabled(m_list->currentItem() != nullptr);
}

void SchedulesDialog::AddClick()
{
    try {
        Schedule schedule;
        schedule.name = m_name->text();
        // The name is checked first, so a bad name is reported even when the keyword list is empty
        // too.
        const QString problem = ScheduleNameProblem(schedule.name);
        if (!problem.isEmpty())
            throw UserError(Capitalized(problem));
        // A negative result means the list has no line to search.
        if (NextKeywordLine(m_keywordLines) < 0)
            throw UserError(QStringLiteral("The keyword list is empty: type the keywords a "
                                           "schedule searches first"));
        schedule.keywordLines = m_keywordLines;
        schedule.options = m_options;
        schedule.timing.weekly = m_repeat->currentIndex() == 1;
        // The weekday is stored also for a daily schedule, whose timing.weekly is false.
        schedule.timing.weekday = m_day->currentIndex() + 1;
        schedule.timing.hour = m_time->time().hour();
        schedule.timing.minute = m_time->time().minute();
        const QString folder = m_folder->text().trimmed();
        // An empty folder takes the default for the name; a typed one gets forward slashes and is
        // cleaned, so "/data/a/../b/" becomes "/data/b".
        schedule.folder = folder.isEmpty() ? DefaultScheduleFolder(schedule.name)
                                           : QDir::cleanPath(QDir::fromNativeSeparators(folder));
        // A relative path such as "runs" is refused, with the default folder for this name as an
        // example.
        if (QDir::isRelativePath(schedule.folder))
            throw UserError(
                QStringLiteral("Give the folder as a full path, such as %1")
                    .arg(QDir::toNativeSeparators(DefaultScheduleFolder(schedule.name))));
        // A throw before or here skips the clearing below, so the typed name and folder stay for
        // correcting.
        const TaskStatus status = AddSchedule(*m_book, *m_scheduler, schedule, ScheduledProgram());
        m_name->clear();
        m_folder->clear();
        Refresh();
        // Refresh would keep the row chosen before; the new schedule is chosen instead.
        ChooseSchedule(schedule.name);
        // The schedule is kept even when the scheduler did not take it; trimmed drops the trailing
        // line breaks when the remedy is empty.
        if (!status.active)
            MessageBox::ShowPlain(this, QStringLiteral("Schedule \"%1\" is kept, but it is not "
                                                       "active: %2.\n\n%3")
                                            .arg(schedule.name, status.problem, status.remedy)
                                            .trimmed());
    } catch (const UserError& error) {
        MessageBox::ShowError(this, error.Message());
    }
}

void SchedulesDialog::RemoveClick()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString name = item->text(NameColumn);
    // Nothing is removed unless the user answers Yes.
    if (!MessageBox::AskYesNo(this, QStringLiteral("Remove the schedule \"%1\"?").arg(name),
                              QStringLiteral("Its files and its runs in the history stay.")))
        return;
    try {
        RemoveSchedule(*m_book, *m_scheduler, name);
    } catch (const UserError& error) {
        MessageBox::ShowError(this, error.Message());
    }
    // Runs also after a failure, so the list shows what the book and scheduler hold now.
    Refresh();
}

// The names in list order, as Refresh placed them.
QStringList SchedulesDialog::ListedNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        names.append(m_list->topLevelItem(i)->text(NameColumn));
    return names;
}

// Returns false when no row has the name, leaving the current row unchanged; with duplicates the
// first match is chosen.
bool SchedulesDialog::ChooseSchedule(const QString& name)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->text(NameColumn) == name) {
            m_list->setCurrentItem(m_list->topLevelItem(i));
            return true;
        }
    }
    return false;
}
