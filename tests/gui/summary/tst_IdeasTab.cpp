#include "../WindowTestSupport.h"
#include "ApiResponses.h"
#include "TestHttpsServer.h"
#include "core/ideas/KeywordIdeas.h"
#include "core/platform/SecretStore.h"
#include "core/table/ResultsModel.h"
#include "gui/MainWindow.h"
#include "gui/platform/FileDialog.h"
#include "gui/platform/MessageBox.h"
#include "gui/summary/IdeasPanel.h"
#include "gui/summary/SummaryWindow.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using Response = TestHttpsServer::Response;

namespace {

// Ideas as "text,videos,keywords,views,source", in ranked order.
QStringList Shown(const std::vector<KeywordIdea>& ideas)
{
    QStringList shown;
    for (const KeywordIdea& idea : ideas)
        shown.append(IdeaCells(idea).join(QLatin1Char(',')));
    return shown;
}

// The idea texts the table shows, in its order (the filter applied).
QStringList ListedTexts(const IdeasPanel& panel)
{
    QStringList texts;
    const QAbstractItemModel* model = panel.Table()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, IdeaText).data().toString());
    return texts;
}

void Check(IdeasPanel& panel, const QString& text)
{
    QAbstractItemModel* model = panel.Table()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, IdeaText);
        if (index.data().toString() == text) {
            QVERIFY(index.flags() & Qt::ItemIsUserCheckable);
            QVERIFY(model->setData(index, Qt::Checked, Qt::CheckStateRole));
            QCOMPARE(index.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no idea %1").arg(text)));
}

} // namespace

class IdeasTabTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void followsRunClearAndOpen();
    void filterHidesOthers();
    void addToKeywordsAppendsWithoutDuplicates_data();
    void addToKeywordsAppendsWithoutDuplicates();
    void addToKeywordsOffDuringRun();
    void busyMarkWhileFinding_data();
    void busyMarkWhileFinding();

private:
    std::unique_ptr<MainWindow> NewWindow();
    IdeasPanel* OpenIdeas(MainWindow& window);
    void Run(MainWindow& window, const QString& keywords);
    QPlainTextEdit* KeywordsEdit(MainWindow& window)
    {
        return window.findChild<QPlainTextEdit*>(QStringLiteral("keywordsEdit"));
    }

    std::unique_ptr<TestHttpsServer> m_server;
    QTemporaryDir m_dir;
};

void IdeasTabTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_server = std::make_unique<TestHttpsServer>();
    const auto search = [&](const QByteArray& keyword, const QList<QByteArray>& ids) {
        m_server->SetResponse("/youtube/v3/search?key=K&part=snippet&q=" + keyword +
                                  "&maxResults=20&type=video",
                              Response::Json(SearchBodyFor(ids, "1000")));
    };
    // e2 is found under both keywords: one video.
    search("espresso", {"e1", "e2", "e3"});
    search("latte", {"l1", "l2", "e2"});
    const auto details = [&](const QByteArray& id, const QByteArray& title, const QByteArray& tags,
                             int views) {
        const QByteArray video =
            R"({"kind":"youtube#video","id":")" + id +
            R"(","snippet":{"publishedAt":"2024-03-05T10:00:00Z","title":")" + title +
            R"(","description":"d","channelId":"UC)" + id + R"(","channelTitle":"C","tags":[)" +
            tags + R"(]},"contentDetails":{"duration":"PT4M13S"},"statistics":{"viewCount":")" +
            QByteArray::number(views) + R"(","likeCount":"2","commentCount":"1"}})";
        // Rows arrive as slowly as from the API, so the list's refresh comes between them.
        Response response = Response::Json(DetailsBody(video));
        response.delayMs = 20;
        m_server->SetResponse("/youtube/v3/videos?id=" + id +
                                  "&key=K&part=snippet,contentDetails,statistics,status",
                              response);
    };
    details("e1", "Latte Art at Home", R"("Latte Art","home barista")", 1000);
    details("e2", "latte art for beginners", R"("latte art","Espresso")", 5000);
    details("e3", "Home Barista Setup", R"("Home Barista")", 300);
    details("l1", "Milk Steaming Tips", R"("milk steaming","latte art")", 200);
    details("l2", "Milk Steaming for Latte", R"("Milk Steaming")", 100);
}

void IdeasTabTest::init()
{
    ClearApiKey();
    MessageBox::SetAutoAnswer(true);
    MessageBox::TakeRecords();
}

void IdeasTabTest::cleanup()
{
    MessageBox::SetAutoAnswer(false);
}

std::unique_ptr<MainWindow> IdeasTabTest::NewWindow()
{
    auto window = ShowWindowFor(*m_server);
    SetKey(*window, QStringLiteral("K"));
    return window;
}

IdeasPanel* IdeasTabTest::OpenIdeas(MainWindow& window)
{
    window.findChild<QAction*>(QStringLiteral("summaryAction"))->trigger();
    SummaryWindow* summary = window.Summary();
    if (!summary)
        qFatal("no summary window");
    QTabWidget* tabs = summary->Tabs();
    if (tabs->count() != 2 || tabs->tabText(1) != QLatin1String("Ideas"))
        qFatal("no Ideas tab");
    tabs->setCurrentIndex(1);
    return summary->Ideas();
}

void IdeasTabTest::Run(MainWindow& window, const QString& keywords)
{
    KeywordsEdit(window)->setPlainText(keywords);
    window.StartSearch();
}

void IdeasTabTest::followsRunClearAndOpen()
{
    auto window = NewWindow();
    IdeasPanel* panel = OpenIdeas(*window);
    QVERIFY(panel->isVisible());
    QVERIFY(panel->Ideas().empty());

    // Each row that arrives brings the list up to date at the next pass of the event loop.
    QList<int> listed;
    connect(panel->Table()->model(), &QAbstractItemModel::modelReset, panel,
            [&] { listed.append(int(panel->Ideas().size())); });
    Run(*window, QStringLiteral("espresso\nlatte"));
    QTRY_VERIFY(!panel->IsStale());
    // How many passes come during the run depends on the machine's speed (searches are paced by
    // their own duration): at least the emptied list at the start and the rows' list after it.
    QVERIFY2(listed.size() >= 2, qPrintable(QString::number(listed.size())));
    QCOMPARE(listed.last(), 3);

    // From the rows' kept tags and their titles; "Espresso", a listed keyword, is no idea.
    const QStringList fromRun = {"latte art,3,2,6200,both", "Home Barista,2,1,1300,both",
                                 "Milk Steaming,2,1,300,both"};
    QCOMPARE(Shown(panel->Ideas()), fromRun);
    QCOMPARE(Shown(panel->Ideas()),
             Shown(FindKeywordIdeas(IdeaSourceRows(window->Results()),
                                    {QStringLiteral("espresso"), QStringLiteral("latte")})));
    QCOMPARE(ListedTexts(*panel), QStringList({"latte art", "Home Barista", "Milk Steaming"}));
    QCOMPARE(panel->Status()->text(), QStringLiteral("3 ideas from 6 rows."));

    const QString project = m_dir.filePath(QStringLiteral("coffee.kvo"));
    FileDialog::SetNextFileName(project);
    window->SaveProjectAs();

    window->ClearAll();
    QTRY_VERIFY(!panel->IsStale());
    QVERIFY(panel->Ideas().empty());

    // A project file keeps no tags: only the titles count.
    FileDialog::SetNextFileName(project);
    window->OpenProject();
    QTRY_VERIFY(!panel->IsStale());
    QCOMPARE(Shown(panel->Ideas()),
             QStringList({"Latte Art,2,2,6000,title", "Milk Steaming,2,1,300,title"}));
    QVERIFY2(panel->Status()->text().contains(
                 QStringLiteral("2 ideas from 6 rows. No row has its tags kept (read from a "
                                "project file): only the titles count.")),
             qPrintable(panel->Status()->text()));
    QVERIFY(MessageBox::TakeRecords().isEmpty());

    // Another tab shown: no work until the Ideas tab shows again.
    window->Summary()->Tabs()->setCurrentIndex(0);
    QVERIFY(!panel->isVisible());
    window->ClearAll();
    QApplication::processEvents();
    QVERIFY(panel->IsStale());
    QCOMPARE(panel->Ideas().size(), size_t(2));
    window->Summary()->Tabs()->setCurrentIndex(1);
    QTRY_VERIFY(!panel->IsStale());
    QVERIFY(panel->Ideas().empty());
}

void IdeasTabTest::filterHidesOthers()
{
    auto window = NewWindow();
    IdeasPanel* panel = OpenIdeas(*window);
    Run(*window, QStringLiteral("espresso\nlatte"));
    QTRY_VERIFY(!panel->IsStale());
    Check(*panel, QStringLiteral("Home Barista"));

    panel->Filter()->setText(QStringLiteral("LATTE"));
    QCOMPARE(ListedTexts(*panel), QStringList({"latte art"}));
    // A check hidden by the filter stays, and counts.
    QCOMPARE(panel->CheckedIdeas(), QStringList({"Home Barista"}));
    QVERIFY(panel->AddButton()->isEnabled());
    panel->Filter()->clear();
    QCOMPARE(ListedTexts(*panel).size(), 3);
}

void IdeasTabTest::addToKeywordsAppendsWithoutDuplicates_data()
{
    QTest::addColumn<QString>("typedMeanwhile"); // the keyword text after the ideas were listed
    QTest::addColumn<QString>("expected");       // the keyword text after Add to Keywords
    // "milk steaming" is typed after the list was made, in other letter case and with blanks:
    // it is not added again.
    QTest::newRow("line typed meanwhile") << "espresso\nlatte\n  MILK steaming "
                                          << "espresso\nlatte\n  MILK steaming \nlatte art";
    QTest::newRow("list ends with a line break") << "espresso\nlatte\n"
                                                 << "espresso\nlatte\nlatte art\nMilk Steaming";
    QTest::newRow("blank lines stay") << "espresso\n\nlatte\n\n\n"
                                      << "espresso\n\nlatte\n\n\nlatte art\nMilk Steaming";
    QTest::newRow("empty list") << ""
                                << "latte art\nMilk Steaming";
}

void IdeasTabTest::addToKeywordsAppendsWithoutDuplicates()
{
    QFETCH(QString, typedMeanwhile);
    QFETCH(QString, expected);

    auto window = NewWindow();
    IdeasPanel* panel = OpenIdeas(*window);
    Run(*window, QStringLiteral("espresso\nlatte"));
    QTRY_VERIFY(!panel->IsStale());
    QVERIFY(!panel->AddButton()->isEnabled());
    Check(*panel, QStringLiteral("Milk Steaming"));
    Check(*panel, QStringLiteral("latte art"));
    QVERIFY(panel->AddButton()->isEnabled());
    // Ranked order, not the order of checking.
    QCOMPARE(panel->CheckedIdeas(), QStringList({"latte art", "Milk Steaming"}));

    // Typed and clicked before the list catches up with the typing.
    KeywordsEdit(*window)->setPlainText(typedMeanwhile);
    panel->AddButton()->click();
    QCOMPARE(KeywordsEdit(*window)->toPlainText(), expected);
    QVERIFY(panel->CheckedIdeas().isEmpty());
    QVERIFY(!panel->AddButton()->isEnabled());

    // The added ideas are listed keywords now: they leave the list.
    QTRY_VERIFY(!panel->IsStale());
    QCOMPARE(ListedTexts(*panel), QStringList({"Home Barista"}));
    // Clicking again adds nothing.
    Check(*panel, QStringLiteral("Home Barista"));
    KeywordsEdit(*window)->setPlainText(expected + QStringLiteral("\nHome Barista"));
    panel->AddButton()->click();
    QCOMPARE(KeywordsEdit(*window)->toPlainText(), expected + QStringLiteral("\nHome Barista"));
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

void IdeasTabTest::addToKeywordsOffDuringRun()
{
    auto window = NewWindow();
    IdeasPanel* panel = OpenIdeas(*window);
    Run(*window, QStringLiteral("espresso\nlatte"));
    QTRY_VERIFY(!panel->IsStale());
    Check(*panel, QStringLiteral("Home Barista"));
    QVERIFY(panel->AddButton()->isEnabled());

    // A second run: the button is off with every row, and clicking it changes nothing. The run
    // starts with an empty table, so the idea leaves the list and comes back, still checked.
    QList<bool> enabled;
    QStringList textDuringRun;
    connect(&window->Results(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
        enabled.append(panel->AddButton()->isEnabled());
        panel->AddToKeywords();
        textDuringRun.append(KeywordsEdit(*window)->toPlainText());
    });
    Run(*window, QStringLiteral("espresso\nlatte"));
    QCOMPARE(enabled, QList<bool>(6, false));
    QCOMPARE(textDuringRun, QStringList(6, QStringLiteral("espresso\nlatte")));
    QVERIFY(!window->IsRunning());
    QTRY_VERIFY(!panel->IsStale());
    QVERIFY(panel->AddButton()->isEnabled());
    QCOMPARE(panel->CheckedIdeas(), QStringList({"Home Barista"}));
}

void IdeasTabTest::busyMarkWhileFinding_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("at once") << 0;
    // Long enough to pass through the event loop, shorter than finding the ideas of the rows.
    QTest::newRow("after a delay") << 30;
}

// A search longer than the delay marks the Ideas tab busy until its ideas are shown.
void IdeasTabTest::busyMarkWhileFinding()
{
    QFETCH(int, delayMs);
    ResultsModel results;
    QRandomGenerator random(5);
    const QStringList words{"latte", "art",   "home",  "barista", "milk",   "steaming", "espresso",
                            "tips",  "Setup", "BEANS", "grinder", "review", "cold",     "brew"};
    for (int r = 0; r < 20000; ++r) {
        auto record = std::make_unique<VideoRecord>();
        record->rank = r + 1;
        record->id = QStringLiteral("v%1").arg(r);
        record->keyword = words[int(random.bounded(words.size()))];
        record->viewCount = r;
        for (int w = 0; w < 8; ++w)
            record->title += (w ? QStringLiteral(" ") : QString()) +
                             words[int(random.bounded(words.size()))] +
                             QString::number(random.bounded(300));
        results.AddResultRow(std::move(record));
    }
    SummaryWindow summary(results);
    IdeasPanel* panel = summary.Ideas();
    panel->SetBusyDelay(delayMs);
    QSignalSpy busy(panel, &IdeasPanel::BusyChanged);
    QTabWidget* tabs = summary.Tabs();
    summary.show();
    tabs->setCurrentIndex(1);
    QTRY_VERIFY(panel->IsBusy());
    QVERIFY(panel->IsStale());
    QVERIFY(!tabs->tabIcon(1).isNull());
    QCOMPARE(tabs->tabToolTip(1), QStringLiteral("Finding ideas..."));
    QCOMPARE(panel->Status()->text(), QStringLiteral("Finding ideas..."));
    QVERIFY(tabs->tabIcon(0).isNull());

    QTRY_VERIFY_WITH_TIMEOUT(!panel->IsStale(), 30000);
    QVERIFY(!panel->IsBusy());
    QVERIFY(tabs->tabIcon(1).isNull());
    QVERIFY(tabs->tabToolTip(1).isEmpty());
    QVERIFY(panel->Status()->text().endsWith(QStringLiteral(" ideas from 20000 rows. No row has "
                                                            "its tags kept (read from a project "
                                                            "file): only the titles count.")));
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
}

QTEST_MAIN(IdeasTabTest)
#include "tst_IdeasTab.moc"
