#include "gui/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    PrepareApplication(application);
    MainWindow window;
    window.show();
    return QApplication::exec();
}
