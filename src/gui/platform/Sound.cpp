#include "gui/platform/Sound.h"

#include "gui/platform/VisualStyle.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

const QString ChimePath = QStringLiteral(":/sounds/Chimes.wav");

// One effect for the application's life, so the sound can go on after the caller has moved on.
// It belongs to the application object and goes with it.
QPointer<QSoundEffect> g_chime;

} // namespace

void PlayChime()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    if (!g_chime) {
        LoadProgramResources();
        if (!QFile::exists(ChimePath))
            return;
        g_chime = new QSoundEffect(application);
        g_chime->setSource(QUrl(QStringLiteral("qrc") + ChimePath));
    }
    if (g_chime->status() == QSoundEffect::Error)
        return;
    // Before the sound has loaded, play() starts it as soon as it has.
    g_chime->play();
}
