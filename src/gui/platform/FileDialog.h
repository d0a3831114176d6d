#pragma once

#include <QString>

class QWidget;

// File-open and file-save dialogs. Tests queue the next chosen name with SetNextFileName
// (an empty name stands for Cancel).
class FileDialog
{
public:
    // defaultSuffix without dot, e.g. "kvo". Returns the chosen name, empty on Cancel.
    static QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& defaultSuffix);
    static QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& defaultSuffix);

    static void SetNextFileName(const QString& fileName);

    // Converts "Description (*.x)|*.x|..." pairs into the dialog's name filters.
    static QStringList NameFilters(const QString& filter);
};
