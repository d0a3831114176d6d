#pragma once

#include <QString>

class QWidget;

// File-open and file-save dialogs.
// Test seam, in MessageBox's style: SetNextFileName queues the next chosen name (an empty name
// stands for Cancel) instead of opening the dialog; ResetSeam drops the queue.
class FileDialog
{
public:
    // defaultSuffix without dot, e.g. "kvo". Returns the chosen name, empty on Cancel. Neither
    // dialog checks that the file exists or asks before replacing it.
    static QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& defaultSuffix);
    static QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& defaultSuffix);

    // Test seam: the next dialog returns this name without opening.
    static void SetNextFileName(const QString& fileName);
    // Test seam: no queued names; dialogs open again.
    static void ResetSeam();

    // Converts "Description (*.x)|*.x|..." pairs into the dialog's name filters.
    static QStringList NameFilters(const QString& filter);
};
