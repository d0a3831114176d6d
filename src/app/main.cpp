#include "uMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    PrepareApplication(application);
    TMain window;
    window.show();
    return QApplication::exec();
}
