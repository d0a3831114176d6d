/*
 * Runs SearchSession against a local HTTPS test server whose handler answers searches by their q
 * parameter and details requests by their id, from two canned tables, and gives 404 for any other
 * name. ModelHost puts arriving rows into a ResultsModel and can cut a run off, either by throwing
 * Killed at a named event or by asking to stop once enough rows are in. ExtrasHost keeps each
 * row's RowExtras with it. Before each case, init removes the history file and clears the server's
 * request records. Each case then runs the keyword lines and checks the model's rows, the history
 * database's tables and, for cut-off runs, that Continue rebuilds the rows of an uncut run without
 * sending any search twice.
 */
#include "ApiResponses.h"
#include "TestHttpsServer.h"
#include "core/files/ProjectFile.h"
#include "core/platform/HttpClient.h"
#include "core/platform/LocaleFacts.h"
#include "core/quota/QuotaMeter.h"
#include "core/session/SearchSession.h"
#include "core/table/ResultsModel.h"

#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <functional>
#include <map>

using Response = TestHttpsServer::Response;

namespace {

// Passed as the API key on every run; each kept request's key_fingerprint is compared with
// KeyFingerprint of this text.
const QString Key = QStringLiteral("KEY");

// Stands for the program being killed: thrown by the host, it passes through the run.
struct Killed
{
};

// A host that puts rows into a model, answers Yes, and can be "killed" at a chosen event
// ("row <n>": as the n-th row arrives, "start <kind> <subject>", "finish <kind> <subject>").
class ModelHost : public SearchHost
{
public:
    // Holds only a reference, so the model must outlive the host.
    explicit ModelHost(ResultsModel& model) : m_model(model) {}

    void ProcessEvents() override {}
    bool StopRequested() const override
    {
        // The default of -1 never stops a run. With stopAtRows 3, the stop is asked for once
        // rock's three rows are in the model.
        return stopAtRows >= 0 && m_model.RowCount() >= stopAtRows;
    }
    // Every yes/no question is answered yes without looking at it.
    bool AskYesNo(const QString&, const FailedRequest&) override { return true; }
    // Collected so a case can check exactly which messages the run showed.
    void ShowMessage(const QString& text) override { messages.append(text); }
    void AppendRow(std::unique_ptr<VideoRecord> record) override
    {
        // The row is added before the event is named, so "row 2" fires with the second row already
        // in the model.
        m_model.AddResultRow(std::move(record));
        Event(QStringLiteral("row %1").arg(m_model.RowCount()));
    }
    void RequestStarting(RequestKind kind, const QString& subject) override
    {
        // The subject is the keyword for a search and the video id for details, as the requests
        // table's "search rock" and "details r1" show.
        Event(QStringLiteral("start %1 %2").arg(Kind(kind), subject));
    }
    void RequestFinished(RequestKind kind, const QString& subject, int, const QByteArray&,
                         qint64) override
    {
        // Status, body and the last number are ignored; only the event name matters here.
        Event(QStringLiteral("finish %1 %2").arg(Kind(kind), subject));
    }

    // Empty by default, which matches none of the event names, so such a host is never killed.
    QString killAt;
    int stopAtRows = -1;
    QStringList messages;

private:
    static QString Kind(RequestKind kind)
    {
        // Every kind other than Search is named "details".
        return kind == RequestKind::Search ? QStringLiteral("search") : QStringLiteral("details");
    }
    void Event(const QString& event)
    {
        // The comparison is exact, so killAt must match the formatted text, for example "finish
        // details j3".
        if (event == killAt)
            throw Killed();
    }

    ResultsModel& m_model;
};

// A host that keeps each row's extras with it, as the window and the command line do.
class ExtrasHost : public SearchHost
{
public:
    explicit ExtrasHost(ResultsModel& model) : m_model(model) {}

    void ProcessEvents() override {}
    bool StopRequested() const override { return false; }
    bool AskYesNo(const QString&, const FailedRequest&) override { return true; }
    void ShowMessage(const QString&) override {}
    void AppendRow(std::unique_ptr<VideoRecord> record) override
    {
        // A row arriving without extras goes through the two-argument overload with a default
        // RowExtras, so every row reaches the model the same way.
        AppendRow(std::move(record), RowExtras());
    }
    void AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras) override
    {
        // Both the record and its extras are moved into the model, so neither may be used
        // afterwards.
        m_model.AddResultRow(std::move(record), std::move(extras));
    }

private:
    ResultsModel& m_model;
};

// The extras as one readable line: channel id | channel title | tags (/-joined, "none" when
// absent) | seconds ("none" when absent).
QString Described(const RowExtras& extras)
{
    // For example, channel "UCe3", title "Three", an empty tag list and 93600 seconds give "UCe3 |
    // Three | [] | 93600". An empty list prints "[]", while absent tags print "none".
    return QStringList{
        extras.channelId, extras.channelTitle,
        extras.tags ? QLatin1Char('[') + extras.tags->join(QLatin1Char('/')) + QLatin1Char(']')
                    : QStringLiteral("none"),
        extras.durationSeconds ? QString::number(*extras.durationSeconds) : QStringLiteral("none")}
        .join(QLatin1String(" | "));
}

QStringList ExtrasOf(const ResultsModel& model)
{
    // One described line per model row, in row order.
    QStringList described;
    for (int r = 0; r < model.RowCount(); ++r)
        described.append(Described(model.Row(r).extras));
    return described;
}

QStringList ExtrasOf(const std::vector<RowExtras>& extras)
{
    // The same format for extras loaded from the history, so both compare against one expected
    // list.
    QStringList described;
    for (const RowExtras& row : extras)
        described.append(Described(row));
    return described;
}

QList<QList<QVariant>> RowsOf(const ResultsModel& model)
{
    // Each row becomes its StoredFieldCount stored field values. This is the form in which kept
    // and live rows are compared, and extras take no part in it.
    QList<QList<QVariant>> rows;
    for (int r = 0; r < model.RowCount(); ++r) {
        QList<QVariant> fields;
        for (int i = 0; i < StoredFieldCount; ++i)
            fields.append(StoredFieldValue(*model.Row(r).record, i));
        rows.append(fields);
    }
    return rows;
}

} // namespace

// Every case shares one server, one client and the canned answers built in initTestCase. Only the
// history file and the request records are reset between cases.
class SearchSessionTest : public QObject
{
    Q_OBJECT

private:
    // Holds the history file and its SQLite side files for the whole test run.
    QTemporaryDir m_dir;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<HttpClient> m_client;
    // Keyed by keyword; m_details is keyed by video id.
    std::map<QByteArray, Response> m_searches;
    std::map<QByteArray, Response> m_details;
    const QStringList m_lines = {QStringLiteral("rock"), QString(), QStringLiteral("jazz"),
                                 QStringLiteral("pop")};

    QString FileName() const { return m_dir.filePath(QStringLiteral("history.sqlite")); }

    // Only enabled and fileName are set; both Run and the resume cases build their session from
    // this.
    SessionHistory History(bool enabled = true) const
    {
        SessionHistory history;
        history.enabled = enabled;
        history.fileName = FileName();
        return history;
    }

    // A run kept in the history file when store is given (the test reads the file through it),
    // else kept nowhere.
    RunOutcome Run(HistoryStore* store, ModelHost& host)
    {
        // Passing a store only switches the history on; the session opens the file itself, and the
        // store is how the case reads it back.
        SearchSession session(RunSource::CommandLine, History(store != nullptr));
        return session.Run(m_lines, Key, *m_client, host, m_server->BaseAddress());
    }

    int SearchesSent(const QByteArray& keyword) const
    {
        // Only requests recorded since the last ClearRecords are counted.
        int count = 0;
        for (const TestHttpsServer::Request& request : m_server->Requests())
            count += request.target.contains("/search?") &&
                     request.target.contains("&q=" + keyword + "&");
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The client is given the server's CA file so it accepts the test server's certificate.
        m_server = std::make_unique<TestHttpsServer>();
        m_client = std::make_unique<HttpClient>(m_server->CaFile());
        // rock: r1 to r3. jazz: j1, a gone video, j3. pop: p1, p2.
        m_searches["rock"] = Response::Json(SearchBodyFor({"r1", "r2", "r3"}, "300"));
        // The "gone" id in jazz's answer has details of its own below, answered with "0". The run
        // then reports it as not existing and makes no row for it, leaving 3 + 2 + 2 = 7 rows.
        m_searches["jazz"] = Response::Json(SearchBodyFor({"j1", "gone", "j3"}, "200"));
        m_searches["pop"] = Response::Json(SearchBodyFor({"p1", "p2"}, "100"));
        // Every id that should become a row gets full statistics.
        for (const QByteArray id : {"r1", "r2", "r3", "j1", "j3", "p1", "p2"})
            m_details[id] = Response::Json(DetailsBody(VideoJson(id, {}, FullStatistics)));
        m_details["gone"] = Response::Json(DetailsBody(VideoJson("gone"), "0"));
        // extras: a video with everything beside its record, one with a length that is a plain
        // number (the record's rule reads it, the extras do not) and no channel or tags, and a
        // live one.
        m_searches["extras"] = Response::Json(SearchBodyFor({"e1", "e2", "e3"}, "50"));
        // e1's channel title holds escaped quotes and its tags hold a comma and JSON unicode
        // escapes, to check that both survive into the extras text.
        m_details["e1"] = Response::Json(DetailsBody(
            VideoJson("e1",
                      "\"channelId\":\"UCe1\",\"channelTitle\":\"Chan \\\"One\\\"\",\"tags\":"
                      "[\"Lo-Fi\",\"study, calm\",\"\\u65e5\\u672c\"]",
                      R"("contentDetails":{"duration":"PT4M13S"},)" + FullStatistics)));
        m_details["e2"] = Response::Json(
            DetailsBody(VideoJson("e2", {}, R"("contentDetails":{"duration":"253"})")));
        m_details["e3"] = Response::Json(
            DetailsBody(VideoJson("e3", R"("channelId":"UCe3","channelTitle":"Three","tags":[])",
                                  R"("contentDetails":{"duration":"P1DT2H"})")));
        m_server->SetHandler([this](const TestHttpsServer::Request& request) {
            // The target is prefixed with a scheme and host only so QUrlQuery can read its
            // parameters; the host itself plays no part.
            const QUrlQuery query(QUrl::fromEncoded("http://x" + request.target));
            // Any target that is not a search is looked up as a details request by its id.
            const bool search = request.target.startsWith("/youtube/v3/search?");
            const auto& table = search ? m_searches : m_details;
            const QByteArray name =
                query.queryItemValue(search ? QStringLiteral("q") : QStringLiteral("id")).toUtf8();
            const auto found = table.find(name);
            // A name missing from the table is answered with 404 rather than an empty body.
            return found == table.end() ? Response::Status(404) : found->second;
        });
    }

    void init()
    {
        // SQLite's -wal and -shm files are removed too, so no run from an earlier case survives
        // into this one.
        QFile::remove(FileName());
        QFile::remove(FileName() + QStringLiteral("-wal"));
        QFile::remove(FileName() + QStringLiteral("-shm"));
        // Cleared so SearchesSent counts only this case's requests.
        m_server->ClearRecords();
    }

    void wholeRunIsKept()
    {
        HistoryStore store(FileName());
        ResultsModel model;
        ModelHost host(model);
        const RunOutcome outcome = Run(&store, host);
        QCOMPARE(outcome.end, RunEnd::Completed);
        // Seven rows: three for rock, two for jazz without "gone", and two for pop.
        QCOMPARE(model.RowCount(), 7);

        const QList<RunSummary> runs = store.ListRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].state, RunState::Completed);
        QCOMPARE(runs[0].source, RunSource::CommandLine);
        QCOMPARE(runs[0].keywordLines, m_lines);
        QCOMPARE(runs[0].rowCount, 7);
        QStringList lines;
        ResultsModel kept;
        {
            // The loaded run lives only in this block; its rows are copied into kept before it
            // goes.
            const std::optional<LoadedRun> loaded = store.LoadRun(runs[0].id);
            QVERIFY(loaded);
            lines = loaded->keywordLines;
            kept.AddResultRows(loaded->rows);
        }
        QCOMPARE(RowsOf(kept), RowsOf(model));

        // A separate named connection reads the tables directly, beside the store's own
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "look");
        db.setDatabaseName(FileName());
        QVERIFY(db.open());
        {
            QSqlQuery requests(QStringLiteral("SELECT kind, subject, status, key_fingerprint FROM "
                                              "requests ORDER BY id"),
                               db);
            QStringList seen;
            while (requests.next()) {
                seen.append(QStringList({requests.value(0).toString(), requests.value(1).toString(),
                                         requests.value(2).toString()})
                                .join(QLatin1Char(' ')));
                QCOMPARE(requests.value(3).toString(), KeyFingerprint(Key));
            }
            // "gone" is kept as a 200 like the others: the answer arrived, it just named no video.
            // The order follows the run: each search, then its videos' details.
            QCOMPARE(seen, QStringList({"search rock 200", "details r1 200", "details r2 200",
                                        "details r3 200", "search jazz 200", "details j1 200",
                                        "details gone 200", "details j3 200", "search pop 200",
                                        "details p1 200", "details p2 200"}));
            QSqlQuery searches(QStringLiteral("SELECT line, number_before, body FROM searches "
                                              "ORDER BY line"),
                               db);
            QVERIFY(searches.next());
            QCOMPARE(searches.value(2).toByteArray(), m_searches["rock"].body);
            QVERIFY(searches.next());
            QCOMPARE(searches.value(0).toInt(), 2);
            QCOMPARE(searches.value(1).toInt(), 3);
            QCOMPARE(searches.value(2).toByteArray(), m_searches["jazz"].body);
        }
        db.close();
        // The handle is dropped before removeDatabase, as Qt needs, so no live handle stays on the
        // "look" connection.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("look");
    }

    void extrasReachTheModelAndTheHistory()
    {
        // e2 has no channel or tags, so its description has empty fields and "[]". The extras read
        // ISO durations: PT4M13S is 4 × 60 + 13 = 253, and P1DT2H is 86400 + 7200 = 93600. e2's
        // plain "253" gives none.
        const QStringList expected{
            QString::fromUtf8("UCe1 | Chan \"One\" | [Lo-Fi/study, calm/\u65e5\u672c] | 253"),
            QStringLiteral(" |  | [] | none"), QStringLiteral("UCe3 | Three | [] | 93600")};
        const QStringList lines{QStringLiteral("extras")};
        HistoryStore store(FileName());
        ResultsModel model;
        ExtrasHost host(model);
        qint64 runId = 0;
        {
            // Scoped so that RunId is read while the session still exists.
            SearchSession session(RunSource::CommandLine, History());
            QCOMPARE(session.Run(lines, Key, *m_client, host, m_server->BaseAddress()).end,
                     RunEnd::Completed);
            runId = session.RunId();
        }
        QCOMPARE(ExtrasOf(model), expected);
        // The record's own fields keep their rules: the joined tags, the length read as a
        // plain number only.
        QCOMPARE(model.Row(0).record->tags, QString::fromUtf8("Lo-Fistudy, calm\u65e5\u672c"));
        QCOMPARE(model.Row(0).record->duration, 0);
        QCOMPARE(model.Row(1).record->duration, 253);

        // The project file holds the record only: rows with extras write the same bytes as
        // the same rows without.
        ResultsModel bare;
        // Copies of the records alone, with empty extras, so the two saves differ only in the
        // extras.
        for (int r = 0; r < model.RowCount(); ++r)
            bare.AddResultRow(std::make_unique<VideoRecord>(*model.Row(r).record));
        QBuffer withExtras;
        QBuffer without;
        QVERIFY(withExtras.open(QIODevice::WriteOnly));
        QVERIFY(without.open(QIODevice::WriteOnly));
        SaveProject(lines, model, withExtras);
        SaveProject(lines, bare, without);
        QCOMPARE(withExtras.data(), without.data());

        {
            const std::optional<LoadedRun> loaded = store.LoadRun(runId);
            QVERIFY(loaded);
            // The extras are kept one per row, in the same order as the rows.
            QCOMPARE(loaded->extras.size(), loaded->rows.size());
            QCOMPARE(ExtrasOf(loaded->extras), expected);
            // The moment each video was published, exact, as its details answer gave it: its
            // Uploaded text is that moment's local day.
            for (size_t r = 0; r < loaded->rows.size(); ++r) {
                QVERIFY(loaded->extras[r].published.isValid());
                QCOMPARE(loaded->extras[r].published, model.Row(int(r)).extras.published);
                QCOMPARE(ShortDateText(loaded->extras[r].published.toLocalTime().date()),
                         loaded->rows[r].uploaded);
            }
            ResultsModel reloaded;
            // Rows and extras loaded together give the same model as the live run, extras
            // included.
            reloaded.AddResultRows(loaded->rows, loaded->extras);
            QCOMPARE(ExtrasOf(reloaded), expected);
            QCOMPARE(RowsOf(reloaded), RowsOf(model));
        }
        // A fresh session finds the kept run by id, with its extras.
        SearchSession session(RunSource::CommandLine, History());
        const KeptRunLookup lookup = session.FindKeptRun(runId);
        QVERIFY(lookup.run);
        QCOMPARE(ExtrasOf(lookup.run->extras), expected);
    }

    void withoutStoreOnlyForwards()
    {
        ResultsModel model;
        ModelHost host(model);
        QCOMPARE(Run(nullptr, host).end, RunEnd::Completed);
        QCOMPARE(model.RowCount(), 7);
        // The "gone" video shows up only as a message, never as a row.
        QCOMPARE(host.messages, QStringList({QStringLiteral("Video with ID = gone not exists")}));
        // With the history disabled, no database file is created at all.
        QVERIFY(!QFile::exists(FileName()));
    }

    void cutOffRunResumesToTheSameRows_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<int>("stopAtRows");
        QTest::addColumn<RunState>("state");

        // "row 2" falls inside rock's videos; "row 3" comes just after rock's last row, before
        // jazz's search starts.
        QTest::newRow("killed in a keyword's videos") << "row 2" << -1 << RunState::Interrupted;
        QTest::newRow("killed after a keyword's last row")
            << "row 3" << -1 << RunState::Interrupted;
        QTest::newRow("killed before a search was sent")
            << "start search jazz" << -1 << RunState::Interrupted;
        QTest::newRow("killed as a search response arrived")
            << "finish search jazz" << -1 << RunState::Interrupted;
        // Killed after the details answer that follows "gone", so the cut falls past a video that
        // made no row.
        QTest::newRow("killed after a video that does not exist")
            << "finish details j3" << -1 << RunState::Interrupted;
        // No kill: the host asks to stop at three rows, so the run ends normally, as Stopped
        // rather than Interrupted.
        QTest::newRow("stopped after a keyword") << QString() << 3 << RunState::Stopped;
    }

    void cutOffRunResumesToTheSameRows()
    {
        QFETCH(QString, killAt);
        QFETCH(int, stopAtRows);
        QFETCH(RunState, state);

        // A whole run with no history, used as the rows a resumed run must reach.
        ResultsModel whole;
        {
            ModelHost host(whole);
            Run(nullptr, host);
        }
        // Cleared so the search counts below cover only the cut-off run and its continuation.
        m_server->ClearRecords();

        qint64 runId = 0;
        {
            HistoryStore store(FileName());
            ResultsModel model;
            ModelHost host(model);
            host.killAt = killAt;
            host.stopAtRows = stopAtRows;
            // A Killed throw leaves the run as the history last saw it. A stopped run returns
            // normally, so there is nothing to catch.
            try {
                Run(&store, host);
            } catch (const Killed&) {
            }
            // The store is closed at the end of this block, so the reopened store below sees only
            // what was written to the file.
            runId = *store.LastRunId();
        }

        HistoryStore store(FileName());
        // Reads the state from a store reopened on the same file.
        QCOMPARE(store.FindRun(runId)->state, state);
        SearchSession session(RunSource::CommandLine, History());
        const KeptRunLookup lookup = session.FindKeptRun(runId);
        QVERIFY(lookup.run);
        QStringList lines = lookup.run->keywordLines;
        ResultsModel model;
        // The model starts from the kept rows, as a window would show them before going on.
        model.AddResultRows(lookup.run->rows);
        QCOMPARE(lines, m_lines);
        ModelHost host(model);
        const std::optional<RunOutcome> outcome =
            session.Continue(*lookup.run, Key, *m_client, host, m_server->BaseAddress());
        QVERIFY(outcome);
        // Continuing keeps the same run id rather than beginning a new run.
        QCOMPARE(session.RunId(), runId);

        QCOMPARE(outcome->end, RunEnd::Completed);
        QCOMPARE(RowsOf(model), RowsOf(whole));
        // No search was sent twice.
        for (const QByteArray keyword : {"rock", "jazz", "pop"})
            QCOMPARE(SearchesSent(keyword), 1);

        const std::optional<RunSummary> summary = store.FindRun(runId);
        QCOMPARE(summary->state, RunState::Completed);
        ResultsModel kept;
        lines.clear();
        {
            const std::optional<LoadedRun> loaded = store.LoadRun(runId);
            QVERIFY(loaded);
            lines = loaded->keywordLines;
            kept.AddResultRows(loaded->rows);
        }
        QCOMPARE(RowsOf(kept), RowsOf(whole));
        // Still one run in the file: continuing did not add a run.
        QCOMPARE(store.ListRuns().size(), 1);
    }

    void keptRunIsFoundOrRefused()
    {
        // Without a history nothing can be gone on with.
        QCOMPARE(SearchSession(RunSource::CommandLine, History(false)).FindKeptRun({}).refusal,
                 ResumeRefusal::HistoryUnavailable);

        SearchSession session(RunSource::CommandLine, History());
        // An empty id looks for the latest run; with an empty file it finds none and reports run
        // id 0.
        KeptRunLookup lookup = session.FindKeptRun({});
        QVERIFY(!lookup.run);
        QCOMPARE(lookup.refusal, ResumeRefusal::NotFound);
        QCOMPARE(lookup.runId, 0);

        HistoryStore other(FileName());
        // A second store begins a window run and leaves it unfinished, standing for another
        // instance still running.
        const qint64 going = other.BeginRun(RunSource::Window, m_lines, KeyFingerprint(Key));
        lookup = session.FindKeptRun({});
        // The refusal also carries the running run's id.
        QCOMPARE(lookup.refusal, ResumeRefusal::StillRunning);
        QCOMPARE(lookup.runId, going);
        // An id past the last run is not found.
        QCOMPARE(session.FindKeptRun(going + 1).refusal, ResumeRefusal::NotFound);

        // Finishing as Stopped with 2 and 3 gives the resume point checked below: line index 2 and
        // running number 3.
        other.FinishRun(going, RunState::Stopped, QString(), 2, 3);
        lookup = session.FindKeptRun(going);
        QVERIFY(lookup.run);
        QCOMPARE(lookup.run->id, going);
        QCOMPARE(lookup.run->keywordLines, m_lines);
        QVERIFY(lookup.run->rows.empty());
        QCOMPARE(lookup.run->resumePoint.lineIndex, 2);
        QCOMPARE(lookup.run->resumePoint.runningNumber, 3);
    }
};

QTEST_GUILESS_MAIN(SearchSessionTest)

#include "tst_SearchSession.moc"
