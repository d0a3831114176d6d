#pragma once

#include "core/search/SearchOptions.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class ScheduleBook;
class SystemScheduler;

// "Korvelo - Schedules": the searches that run by themselves, one line each: name, when, next
// run, last run, how it ended (a failure with its plain words) and whether the system's
// scheduler holds it ("Active", or "Not active: why"). Add makes a schedule from the window's
// current keyword list and search options with the name, time and folder typed below the list;
// one the system's scheduler does not take is still kept, and a plain message says why and how
// to activate it. Remove (also the Delete key) takes the chosen schedule away after the Yes/No
// question. A schedule's runs are in the history, where History... opens them as any run.
class SchedulesDialog : public QDialog
{
    Q_OBJECT

public:
    // keywordLines and options: what a new schedule keeps.
    SchedulesDialog(QWidget* parent, const QStringList& keywordLines, const SearchOptions& options);
    ~SchedulesDialog() override;

    void AddClick();
    void RemoveClick();
    // The names the list shows, in its order.
    QStringList ListedNames() const;
    // Makes the schedule of that name the chosen one; false when the list does not show it.
    bool ChooseSchedule(const QString& name);

private:
    void Refresh();
    void UpdateControls();

    QStringList m_keywordLines;
    SearchOptions m_options;
    std::unique_ptr<ScheduleBook> m_book;
    std::unique_ptr<SystemScheduler> m_scheduler;
    QTreeWidget* m_list = nullptr;
    QLabel* m_note = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_repeat = nullptr;
    QComboBox* m_day = nullptr;
    QTimeEdit* m_time = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
};
