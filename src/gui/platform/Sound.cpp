#include "gui/platform/Sound.h"

#include "gui/platform/VisualStyle.h"

#include <QCoreApplication>
#include <QFile>

#ifdef Q_OS_WIN
#include <QByteArray>

#include <windows.h>

#include <mmsystem.h>
#else
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#endif

namespace {

const QString ChimePath = QStringLiteral(":/sounds/Chimes.wav");

#ifndef Q_OS_WIN
// One effect for the application's life, so the sound can go on after the caller has moved on.
// It belongs to the application object and goes with it.
QPointer<QSoundEffect> g_chime;
#endif

} // namespace

#ifdef Q_OS_WIN

void PlayChime()
{
    if (!QCoreApplication::instance())
        return;
    // The sound's bytes must outlive the asynchronous play, so they are read once and kept.
    static const QByteArray chime = [] {
        LoadProgramResources();
        QFile file(ChimePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    if (chime.isEmpty())
        return;
    // SND_NODEFAULT: an unplayable sound is silence, never the system's default beep.
    PlaySoundW(reinterpret_cast<LPCWSTR>(chime.constData()), nullptr,
               SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

#else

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

#endif
