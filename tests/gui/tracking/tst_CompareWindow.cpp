// The History dialog's Compare, the "Compare Runs" window and the "Keyword Trend" window, driven
// offscreen over a hand-made history.

#include "TrackingHistory.h"

#include "core/tracking/TrackingSettings.h"
#include "gui/HistoryDialog.h"
#include "gui/tracking/CompareWindow.h"
#include "gui/tracking/TrendWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Returns the first visible top-level widget of type T, or null; hidden widgets are skipped, so a
// window that was closed is not picked.
template <typename T> T* FindTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Under a real display, KORVELO_SHOW_MS keeps the window shown that long (for a screenshot).
void HoldForScreenshot()
{
    // An unset or non-numeric variable gives 0, so by default nothing waits.
    const int ms = qEnvironmentVariableIntValue("KORVELO_SHOW_MS");
    if (ms > 0)
        QTest::qWait(ms);
}

} // namespace

// Each test writes the same two runs into a fresh history file, then opens windows from it.
class CompareWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void compareFromHistoryDialog();
    void trendWindowFromCompareWindow();

private:
    CompareWindow* OpenCompare();
    // Replaced in every init, which destroys the previous directory and, by default, removes it
    // with the file inside.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    // The values WriteHandRun returns for the two runs, passed to SelectRuns to pick them in the
    // dialog.
    qint64 m_older = 0;
    qint64 m_newer = 0;
};

void CompareWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath(QStringLiteral("history.sqlite"));
    // The store is local and goes out of scope at the end of init, before any dialog reads the
    // file.
    HistoryStore store(m_file, 0);
    QVERIFY(store.IsOpen());
    // The older run is written at an earlier time than the newer one; only it gets the extra false
    // argument.
    m_older = WriteHandRun(store, QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC),
                           HandOlderKeywords(), false);
    m_newer = WriteHandRun(store, QDateTime(QDate(2024, 6, 8), QTime(10, 0), Qt::UTC),
                           HandNewerKeywords());
    // Starts with an empty channel list, so channels saved by an earlier test cannot change this
    // one.
    SaveYourChannels({});
}

void CompareWindowTest::cleanup()
{
    // A trend window is a child of its compare window: guarded pointers, so that deleting the
    // compare window first leaves no dangling one.
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<CompareWindow*>(widget) || qobject_cast<TrendWindow*>(widget))
            windows.append(widget);
    }
    // A QPointer becomes null once its window has gone with its parent, and deleting null does
    // nothing.
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    SaveYourChannels({});
}

CompareWindow* CompareWindowTest::OpenCompare()
{
    // The dialog lives only for this call, while the compare window it opens is a top-level widget
    // that stays after it.
    HistoryDialog dialog(nullptr, m_file);
    auto* compare = dialog.findChild<QPushButton*>(QStringLiteral("compare"));
    // Compare must start disabled, stay disabled with one run selected and turn on with two; any
    // step failing returns null, which the caller's QVERIFY reports.
    if (!compare || compare->isEnabled() || !dialog.SelectRuns({m_newer}) || compare->isEnabled() ||
        !dialog.SelectRuns({m_newer, m_older}) || !compare->isEnabled())
        return nullptr;
    compare->click();
    return FindTopLevel<CompareWindow>();
}

void CompareWindowTest::compareFromHistoryDialog()
{
    CompareWindow* window = OpenCompare();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Korvelo - Compare Runs"));
    QVERIFY(!window->isModal());
    QVERIFY(window->Notes()->text().contains(QStringLiteral("Searched in run 1 only: only old.")));
    QTableView* videos = window->VideoTable();
    // Nine video rows and two keyword rows come from the two hand-made runs.
    QCOMPARE(videos->model()->rowCount(), 9);
    QCOMPARE(window->KeywordTable()->model()->rowCount(), 2);

    // Your channels, typed here, are kept and marked.
    window->Channels()->setText(QStringLiteral(" mine , mine"));
    // The typed text " mine , mine" is trimmed and de-duplicated, both in what is saved and in the
    // field itself.
    window->ApplyChannelsClick();
    QCOMPARE(LoadYourChannels(), QStringList{QStringLiteral("mine")});
    QCOMPARE(window->Channels()->text(), QStringLiteral("mine"));
    // Finds a row by keyword and title, because sorting moves rows; returns -1 when no row
    // matches.
    const auto rowOf = [videos](const QString& keyword, const QString& title) {
        for (int row = 0; row < videos->model()->rowCount(); ++row) {
            if (videos->model()->index(row, CompareVideoKeyword).data() == keyword &&
                videos->model()->index(row, CompareVideoTitle).data() == title)
                return row;
        }
        return -1;
    };
    const QModelIndex mine =
        videos->model()->index(rowOf("espresso", "Video v2"), CompareVideoYours);
    QCOMPARE(mine.data().toString(), QStringLiteral("Y"));
    // A video from your channels is bold with its own background; the other row checked gets a
    // different background and no bold.
    QVERIFY(mine.data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(mine.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 241, 201));
    const QModelIndex up = videos->model()->index(rowOf("espresso", "Video v3"), 0);
    QCOMPARE(up.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(227, 244, 227));
    QVERIFY(!up.data(Qt::FontRole).value<QFont>().bold());

    // Sortable by every column; numbers as numbers, new and dropped after them.
    videos->sortByColumn(CompareVideoPositionNow, Qt::AscendingOrder);
    QStringList order;
    for (int row = 0; row < videos->model()->rowCount(); ++row)
        order.append(videos->model()->index(row, CompareVideoPositionNow).data().toString());
    // Six positions sort as numbers, so the two "1"s come first, and the three dropped rows follow
    // them.
    QCOMPARE(order.mid(0, 6), QStringList({"1", "1", "2", "3", "4", "5"}));
    QCOMPARE(order.mid(6), QStringList({"dropped", "dropped", "dropped"}));
    videos->sortByColumn(CompareVideoMoved, Qt::AscendingOrder);
    // Ascending by Moved, the fourth row shows "+2".
    QCOMPARE(videos->model()->index(3, CompareVideoMoved).data().toString(), QStringLiteral("+2"));
    // Sorting by each column in turn must neither lose nor add rows.
    for (int column = 0; column < ComparisonVideoColumnCount; ++column)
        videos->sortByColumn(column, Qt::AscendingOrder);
    QCOMPARE(videos->model()->rowCount(), 9);

    window->resize(1240, 640);
    HoldForScreenshot();
}

void CompareWindowTest::trendWindowFromCompareWindow()
{
    // Two channels are saved before the compare window opens, so the trend table gets position
    // columns for them.
    SaveYourChannels({QStringLiteral("mine"), QStringLiteral("chB")});
    CompareWindow* window = OpenCompare();
    QVERIFY(window);
    window->OpenTrend(QStringLiteral("espresso"));
    // Looked up as a child of the compare window, not among the top-level widgets.
    auto* trend = window->findChild<TrendWindow*>();
    QVERIFY(trend);
    QVERIFY(trend->isVisible());
    QCOMPARE(trend->windowTitle(), QStringLiteral("Korvelo - Keyword Trend: espresso"));
    // One trend point for each of the two runs in the history.
    QCOMPARE(trend->Trend().points.size(), size_t(2));
    QCOMPARE(trend->Table()->model()->rowCount(), 2);
    QCOMPARE(trend->Table()->model()->headerData(5, Qt::Horizontal).toString(),
             QStringLiteral("Position: Title of mine"));
    // Row 1 of column 6 shows position 1.
    QCOMPARE(trend->Table()->model()->index(1, 6).data().toString(), QStringLiteral("1"));
    // The chart paints its geometry at the widget's size.
    const QImage picture = trend->Chart()->grab().toImage();
    QVERIFY(!picture.isNull());
    // The grabbed image is the chart's size scaled by the device pixel ratio.
    QCOMPARE(picture.size(), trend->Chart()->size() * picture.devicePixelRatio());
    HoldForScreenshot();
}

QTEST_MAIN(CompareWindowTest)
#include "tst_CompareWindow.moc"
