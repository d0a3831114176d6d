// The program's message boxes as shown (not through the answer seam): captions, buttons, and
// their text shown as plain text, never rendered as markup.

#include "core/UserError.h"
#include "gui/platform/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Which MessageBox function a textIsPlain row calls. Q_DECLARE_METATYPE below lets it be a test
// data column.
enum class Box
{
    Error,
    Question,
    Plain,
    CloseError,
};

// What InspectNextBox reads off a shown box. A timer callback fills it while the box's modal loop
// runs, and the test reads it after the MessageBox call has returned.
struct Seen
{
    QString caption;
    QString text;
    // Starts as AutoText, so a box whose label was never found fails the PlainText comparison.
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
};

} // namespace

Q_DECLARE_METATYPE(Box)

class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test, so the boxes are actually shown instead of being answered
    // without a window.
    void initTestCase() { MessageBox::SetAutoAnswer(false); }
    void textIsPlain_data();
    void textIsPlain();
    void informativeTextIsPlainText();
    void seamRecordsInformativeText();

private:
    // Waits for the next message box, notes what it shows and closes it with its escape button.
    void InspectNextBox(Seen& seen, int triesLeft = 200);
};

// Polls every 20 ms, up to 200 further times (about 4 seconds), because the box appears only once
// the call under test has opened it. If the tries run out, it returns and leaves seen as it was.
void MessageBoxTest::InspectNextBox(Seen& seen, int triesLeft)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
        if (triesLeft > 0)
            QTimer::singleShot(20, this,
                               [this, &seen, triesLeft] { InspectNextBox(seen, triesLeft - 1); });
        return;
    }
    seen.caption = box->windowTitle();
    // qt_msgbox_label is the object name of QMessageBox's main text label. If no such label is
    // found, text stays empty and format stays AutoText.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    seen.text = label ? label->text() : QString();
    seen.format = label ? label->textFormat() : Qt::AutoText;
    seen.buttons = int(box->buttons().size());
    // A one-button box is closed with its only button. A two-button box is closed with No, so
    // AskYesNo returns false.
    box->button(box->buttons().size() == 1 ? box->standardButton(box->buttons().first())
                                           : QMessageBox::No)
        ->click();
}

// Only the question box has two buttons and its own caption. The other three kinds share one
// caption and have a single button.
void MessageBoxTest::textIsPlain_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("buttons");
    QTest::newRow("error box") << Box::Error << "Korvelo" << 1;
    QTest::newRow("question") << Box::Question << "Confirm" << 2;
    QTest::newRow("plain message") << Box::Plain << "Korvelo" << 1;
    QTest::newRow("error with Close") << Box::CloseError << "Korvelo" << 1;
}

void MessageBoxTest::textIsPlain()
{
    QFETCH(Box, box);
    QFETCH(QString, caption);
    QFETCH(int, buttons);

    // A file name or a value from a response that looks like markup.
    const QString text =
        QStringLiteral("Cannot open file \"<b>x</b><img src=y>&amp;.kvo\". Not <i>found</i>");
    Seen seen;
    // The zero-delay timer fires inside the modal loop that the MessageBox call below starts, so
    // seen is filled before that call returns.
    QTimer::singleShot(0, this, [this, &seen] { InspectNextBox(seen); });
    switch (box) {
    case Box::Error:
        MessageBox::ShowError(nullptr, text);
        break;
    case Box::Question:
        QVERIFY(!MessageBox::AskYesNo(nullptr, text));
        break;
    case Box::Plain:
        MessageBox::ShowPlain(nullptr, text);
        break;
    case Box::CloseError:
        MessageBox::ShowCloseError(nullptr, text);
        break;
    }
    QCOMPARE(seen.caption, caption);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.format, Qt::PlainText);
    // ShowError's label shows ErrorText(text) rather than text itself, so the error row compares
    // against ErrorText's output.
    QCOMPARE(seen.text, box == Box::Error ? ErrorText(text) : text);
}

// Reads every label, because the informative text has a label of its own. Its format is taken only
// from the label whose text matches exactly, and stays RichText if none does.
void MessageBoxTest::informativeTextIsPlainText()
{
    const QString informative =
        QStringLiteral("The daily quota for this request type is used up; it resets at 09:00.\n"
                       "<b>not bold</b> <a href=\"https://example.invalid/\">not a link</a>");
    QStringList labels;
    Qt::TextFormat informativeFormat = Qt::RichText;
    QString caption;
    bool shown = false;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = true;
        caption = box->windowTitle();
        for (QLabel* label : box->findChildren<QLabel*>()) {
            labels.append(label->text());
            if (label->text() == informative)
                informativeFormat = label->textFormat();
        }
        // Clicking No makes AskYesNo return false, which the QVERIFY below expects.
        box->button(QMessageBox::No)->click();
    });
    const bool yes = MessageBox::AskYesNo(nullptr, QStringLiteral("Question?"), informative);
    QVERIFY(shown);
    QVERIFY(!yes);
    QCOMPARE(caption, QStringLiteral("Confirm"));
    QVERIFY2(labels.contains(informative), qPrintable(labels.join(QLatin1Char('|'))));
    QCOMPARE(informativeFormat, Qt::PlainText);
}

// Each SetNextAnswer is consumed by the next AskYesNo. TakeRecords then returns both questions in
// call order. A question asked without informative text records it as empty.
void MessageBoxTest::seamRecordsInformativeText()
{
    MessageBox::SetNextAnswer(QMessageBox::No);
    QVERIFY(!MessageBox::AskYesNo(nullptr, QStringLiteral("Q"), QStringLiteral("Why")));
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    QVERIFY(MessageBox::AskYesNo(nullptr, QStringLiteral("Q2")));
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].kind, MessageBox::Kind::Question);
    QCOMPARE(records[0].caption, QStringLiteral("Confirm"));
    QCOMPARE(records[0].text, QStringLiteral("Q"));
    QCOMPARE(records[0].informativeText, QStringLiteral("Why"));
    QVERIFY(records[1].informativeText.isEmpty());
    MessageBox::ResetSeam();
}

// QTEST_MAIN creates a full QApplication, which the message box widgets need.
QTEST_MAIN(MessageBoxTest)
#include "tst_MessageBox.moc"
