/*
 * Gives secondary windows close shortcuts, a remembered geometry and a fit to the screen.
 * MakeSecondaryWindow restores the kept geometry or the preferred size and fits it at once. It
 * then installs a PlacementKeeper that refits on every show and writes the geometry back on hide
 * or close. FitWhenShown installs the same keeper with no name, so nothing is saved.
 */
#include "gui/desktop/SecondaryWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

QString Key(const QString& name)
{
    return QStringLiteral("Windows/") + name;
}

// Fits the window to its screen when shown; with a name, keeps its geometry when it is hidden or
// closed.
class PlacementKeeper : public QObject
{
public:
    // Parented to the window, so it is deleted along with it.
    PlacementKeeper(QWidget* window, const QString& name) : QObject(window), m_name(name) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            FitToScreen(static_cast<QWidget*>(watched));
        if (!m_name.isEmpty() &&
            (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
            auto* window = static_cast<QWidget*>(watched);
            // Hide always saves. Close saves only while the window is still visible, since a
            // window that was already hidden saved its geometry when it hid.
            if (window->isVisible() || event->type() == QEvent::Hide) {
                QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
                settings.setValue(Key(m_name), window->saveGeometry());
            }
        }
        // The base class returns false, so the window still handles every event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_name;
};

} // namespace

void FitToScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame adds the title bar and borders around the client area.
    // Before the first show the frame is not known yet: the style's title bar stands for it.
    const QRect frame = window->frameGeometry();
    // A 900×700 client area in a 916×738 frame gives extra 16×38. Before the first show the two
    // sizes match and extra is empty, so the style's title bar height plus 8 pixels stands in.
    QSize extra(frame.width() - window->width(), frame.height() - window->height());
    if (extra.isEmpty())
        extra = QSize(8, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8);
    // An available area of 1920×1040 with extra 16×38 caps the client area at 1904×1002. The
    // minimum size takes precedence over that cap.
    const QSize most(area.width() - extra.width(), area.height() - extra.height());
    const QSize size = window->size().boundedTo(most).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    QRect placed(window->frameGeometry().topLeft(), size + extra);
    // Right and bottom are pulled in first, then left and top. A frame larger than the area
    // therefore keeps its top-left corner inside it.
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    if (placed.topLeft() != window->frameGeometry().topLeft())
        window->move(placed.topLeft());
}

void AddCloseShortcuts(QWidget* window)
{
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

void FitWhenShown(QWidget* window)
{
    window->installEventFilter(new PlacementKeeper(window, QString()));
}

void MakeSecondaryWindow(QWidget* window, const QString& name, QSize preferred)
{
    AddCloseShortcuts(window);
    const QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    const QByteArray kept = settings.value(Key(name)).toByteArray();
    if (kept.isEmpty() || !window->restoreGeometry(kept))
        window->resize(preferred);
    FitToScreen(window);
    window->installEventFilter(new PlacementKeeper(window, name));
}
