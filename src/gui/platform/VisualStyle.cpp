/*
 * Registers the compiled-in resources once per process and applies a named style sheet over the
 * Fusion style, reporting a missing sheet in an error box.
 */
#include "gui/platform/VisualStyle.h"

#include "gui/platform/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

static void InitResources()
{
    Q_INIT_RESOURCE(korvelo);
}

void LoadProgramResources()
{
    // A function-local static is initialised once, even under concurrent first calls, so the
    // resource is never registered twice.
    static const bool loaded = (InitResources(), true);
    (void)loaded;
}

bool ApplyVisualStyle(QApplication& application, const QString& name)
{
    // The ":/" path below only resolves after the resources are registered.
    LoadProgramResources();
    QFile sheet(QStringLiteral(":/styles/%1.qss").arg(name));
    if (!sheet.open(QIODevice::ReadOnly)) {
        MessageBox::ShowCloseError(nullptr, QStringLiteral("Style '%1' not found").arg(name));
        return false;
    }
    // Fusion is set only after the sheet has opened, so a missing sheet leaves the look untouched.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}
