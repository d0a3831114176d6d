#include "gui/MainWindow.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    PrepareApplication(application);
    MainWindow window;
    window.show();
    // "korvelo FILE": a project opens as File > Open opens it, a keyword list fills the keyword
    // box. Qt has taken its own options out of the arguments already.
    const QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty())
        window.OpenFile(arguments.constFirst());
    return QApplication::exec();
}
