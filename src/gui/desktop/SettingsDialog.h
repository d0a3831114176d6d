#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;

// File > Settings: what the program otherwise reads from the settings file. OK writes the
// values the program reads: group "History" keys "Enabled" and "RetentionDays" (0 keeps
// everything), group "Quota" keys "SearchesPerDay" and "UnitsPerDay", and your channels
// (group "Tracking", key "Channels"; removed when empty). Cancel writes nothing.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    void accept() override;

    // The sentence beside the retention.
    static QString RetentionNote();

private:
    QCheckBox* m_historyEnabled;
    QSpinBox* m_retentionDays;
    QSpinBox* m_searchesPerDay;
    QSpinBox* m_unitsPerDay;
    QLineEdit* m_channels;
};
