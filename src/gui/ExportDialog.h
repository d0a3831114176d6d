#pragma once

#include <QString>

#include <functional>

class QWidget;

enum class ExportFormat
{
    Csv,
    Html,
};

// The save dialog's file filter of a format: "Comma Delimited (.CSV) Files for Excel
// (*.csv)|*.csv|Text Files (*.txt)|*.txt|All Files (*.*)|*.*" or "HTML Files
// (*.html)|*.html|Text Files (*.txt)|*.txt|All Files (*.*)|*.*".
QString ExportFilter(ExportFormat format);

// An export command of any window: asks for the file with the save dialog (the title given, the
// format's filter and extension) and, unless it is cancelled, writes it with write. A failure is
// shown in the standard error box; a file that was there stays as it was.
void ExportThroughDialog(QWidget* parent, const QString& title, ExportFormat format,
                         const std::function<void(const QString& fileName)>& write);
