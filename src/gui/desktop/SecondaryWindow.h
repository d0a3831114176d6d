#pragma once

#include <QSize>
#include <QString>

class QWidget;

// What every window besides the main one does: Escape and Ctrl+W close it; it opens at the size
// and place it had when it was last closed (kept in the settings, group "Windows", key name),
// else at preferred; either way it fits the available area of its screen.
void MakeSecondaryWindow(QWidget* window, const QString& name, QSize preferred);

// Escape and Ctrl+W close the window.
void AddCloseShortcuts(QWidget* window);

// Fits the window to its screen whenever it is shown (see FitToScreen).
void FitWhenShown(QWidget* window);

// Moves and shrinks the window so that its frame lies within its screen's available area.
void FitToScreen(QWidget* window);
