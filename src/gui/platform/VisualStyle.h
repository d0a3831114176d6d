#pragma once

#include <QString>

class QApplication;

// Registers the resources compiled into the GUI library (style sheets, chime, logo, glyphs,
// icons). A static library's resources are only linked in when something calls this; it is safe
// to call more than once.
void LoadProgramResources();

// Applies the named look: the Fusion style with the style sheet ":/styles/<name>.qss". When there
// is no such sheet, shows "Style '<name>' not found" in an error box with one Close button,
// leaves the default look and returns false.
bool ApplyVisualStyle(QApplication& application, const QString& name);
