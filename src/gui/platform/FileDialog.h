#pragma once

#include <QString>

class QWidget;

// File-open and file-save dialogs.
// Test seam, in MessageBox's style: SetNextFileName queues the next chosen name (an empty name
// stands for Cancel) instead of opening the dialog; a name taken so counts as chosen (its
// folder is remembered). ResetSeam drops the queue.
class FileDialog
{
public:
    // defaultSuffix without dot, e.g. "kvo". Returns the chosen name, empty on Cancel. Neither
    // dialog checks that the file exists or asks before replacing it.
    static QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& defaultSuffix);
    static QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& defaultSuffix);

    // Each kind of file (its default suffix) remembers the folder of the last name chosen for
    // it, in the settings (group "Folders", key the suffix). A dialog starts there, else in the
    // user's Documents folder, else in the home folder.
    static QString StartFolder(const QString& defaultSuffix);
    static void RememberFolder(const QString& defaultSuffix, const QString& fileName);

    // Test seam: the next dialog returns this name without opening.
    static void SetNextFileName(const QString& fileName);
    // Test seam: no queued names; dialogs open again.
    static void ResetSeam();

    // Converts "Description (*.x)|*.x|..." pairs into the dialog's name filters.
    static QStringList NameFilters(const QString& filter);
};
