// The titles that the window system shows for the window, its message boxes and its file
// dialogs: read back from a real X server (Xvfb) with xdotool, not from Qt's windowTitle().
// Runs under xvfb-run on the xcb platform (see CMakeLists.txt).

#include "gui/MainWindow.h"
#include "gui/platform/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {

enum class Action
{
    MainWindow,
    Question,
    ErrorBox,
    PlainMessage,
    OpenDialog,
    SaveDialog,
    CsvDialog,
    HtmlDialog,
};

// The name of an X window as the window system holds it (_NET_WM_NAME, else WM_NAME).
QString XWindowName(WId window)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowname"), QString::number(quint64(window))});
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
        return QStringLiteral("(xdotool failed: %1)")
            .arg(QString::fromLocal8Bit(xdotool.readAllStandardError()));
    QString name = QString::fromUtf8(xdotool.readAllStandardOutput());
    if (name.endsWith(QLatin1Char('\n')))
        name.chop(1);
    return name;
}

} // namespace

Q_DECLARE_METATYPE(Action)

class WindowTitlesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void titles_data();
    void titles();

private:
    // Waits for the next modal box or dialog, reads its X window name into seen and closes it.
    void ReadNextModalTitle(QString& seen, int triesLeft = 200);
};

void WindowTitlesTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is installed by scripts/install-deps.sh");
    MessageBox::SetAutoAnswer(false);
}

void WindowTitlesTest::ReadNextModalTitle(QString& seen, int triesLeft)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        if (triesLeft > 0)
            QTimer::singleShot(
                50, this, [this, &seen, triesLeft] { ReadNextModalTitle(seen, triesLeft - 1); });
        return;
    }
    if (!QTest::qWaitForWindowExposed(modal))
        seen = QStringLiteral("(not exposed)");
    else
        seen = XWindowName(modal->winId());
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void WindowTitlesTest::titles_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("main window") << Action::MainWindow << "Korvelo";
    QTest::newRow("question") << Action::Question << "Confirm";
    QTest::newRow("error box") << Action::ErrorBox << "Korvelo";
    QTest::newRow("plain message") << Action::PlainMessage << "Korvelo";
    QTest::newRow("open dialog") << Action::OpenDialog << "Korvelo - Open";
    QTest::newRow("save dialog") << Action::SaveDialog << "Korvelo - Save";
    QTest::newRow("CSV export dialog") << Action::CsvDialog << "Korvelo - CSV Export";
    QTest::newRow("HTML export dialog") << Action::HtmlDialog << "Korvelo - HTML Export";
}

void WindowTitlesTest::titles()
{
    QFETCH(Action, action);
    QFETCH(QString, title);

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString seen;
    if (action == Action::MainWindow) {
        seen = XWindowName(window.winId());
    } else {
        QTimer::singleShot(0, this, [this, &seen] { ReadNextModalTitle(seen); });
        switch (action) {
        case Action::MainWindow:
            break;
        case Action::Question:
            MessageBox::AskYesNo(&window, QStringLiteral("Go on?"));
            break;
        case Action::ErrorBox:
            MessageBox::ShowError(&window, QStringLiteral("Something failed"));
            break;
        case Action::PlainMessage:
            // Saving an empty key shows the plain message "API key can not be empty".
            window.EditApiKey();
            window.findChild<QLineEdit*>(QStringLiteral("keyEdit"))->clear();
            window.SaveEditedKey();
            break;
        case Action::OpenDialog:
            window.OpenProject();
            break;
        case Action::SaveDialog:
            window.SaveProjectAs();
            break;
        case Action::CsvDialog:
            window.ExportResultsCsv();
            break;
        case Action::HtmlDialog:
            window.ExportResultsHtml();
            break;
        }
    }
    QCOMPARE(seen, title);
}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // As the program starts: names, style, application title.
    PrepareApplication(application);
    WindowTitlesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowTitles.moc"
