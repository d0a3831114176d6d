#include "platform/VisualStyle.h"
#include "uMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pelmont"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvelo"));
    ApplyVisualStyle(application, QStringLiteral("Sapphire Kamri"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvelo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvelo"));

    // Controls that the style sheet styles take the application's font, not their parent's.
    QApplication::setFont(TMain::WindowFont());
    TMain window;
    window.show();
    return QApplication::exec();
}
