// The program's resources: the chime's WAVE image, the artwork, the visual style and the sound.

#include "gui/platform/MessageBox.h"
#include "gui/platform/Sound.h"
#include "gui/platform/VisualStyle.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#ifndef Q_OS_WIN
#include <QSoundEffect>
#endif
#include <QStyle>
#include <QTest>
#include <QUrl>
#include <QtEndian>

// A Qt Test case whose private slots each run as one test, with init called before every one of
// them, so each test starts from the "windows" style, no sheet, a fresh warning trap and reset
// message-box records.
class ResourcesTest : public QObject
{
    Q_OBJECT

    // Not Fusion, so a test can tell whether the style was changed.
    const QString m_startStyle = QStringLiteral("windows");

    // Reads a little-endian 32-bit header field at a byte offset; the caller must keep offset + 4
    // inside data, which holds here because the image size is checked first.
    static quint32 U32(const QByteArray& data, int offset)
    {
        return qFromLittleEndian<quint32>(data.constData() + offset);
    }
    static quint16 U16(const QByteArray& data, int offset)
    {
        return qFromLittleEndian<quint16>(data.constData() + offset);
    }
    // Returns 16-bit sample number index, counted from the first byte after the 44-byte header;
    // with two interleaved channels, even indices are left and odd indices are right.
    static qint16 Sample(const QByteArray& data, int index)
    {
        return qFromLittleEndian<qint16>(data.constData() + 44 + 2 * index);
    }

private slots:
    // Runs once, before the first test, so the resources that the tests open are loaded.
    void initTestCase() { LoadProgramResources(); }

    void init()
    {
        // A sheet Qt cannot parse only warns; make that a failure.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("style ?sheet"),
                                                QRegularExpression::CaseInsensitiveOption));
        // The warning trap is set before this line, so a warning raised while clearing the sheet
        // also fails the test.
        qApp->setStyleSheet(QString());
        qApp->setStyle(m_startStyle);
        // Confirms the start style really took, so tests that expect an unchanged style have a
        // known baseline.
        QCOMPARE(qApp->style()->name(), m_startStyle);
        MessageBox::ResetSeam();
    }

    void chimeIsTheWaveImage()
    {
        QFile file(QStringLiteral(":/sounds/Chimes.wav"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wave = file.readAll();
        // 55776 bytes is the 8-byte RIFF header plus the 55768 in the size field at offset 4, and
        // also the 44 header bytes plus 55732 data bytes.
        QCOMPARE(wave.size(), 55776);
        QCOMPARE(wave.left(4), QByteArray("RIFF"));
        QCOMPARE(U32(wave, 4), 55768u);
        QCOMPARE(wave.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(U32(wave, 16), 16u); // fmt chunk size
        QCOMPARE(U16(wave, 20), 1);   // PCM
        QCOMPARE(U16(wave, 22), 2);   // channels
        QCOMPARE(U32(wave, 24), 22050u);
        // 2 channels × 2 bytes make the 4-byte block, so 22050 frames a second give 88200 bytes a
        // second.
        QCOMPARE(U32(wave, 28), 22050u * 4); // bytes per second
        QCOMPARE(U16(wave, 32), 4);          // block align
        QCOMPARE(U16(wave, 34), 16);         // bits per sample
        QCOMPARE(wave.mid(36, 4), QByteArray("data"));
        QCOMPARE(U32(wave, 40), 55732u);
        // The data must be a whole number of 4-byte frames: 55732 / 4 = 13933 frames.
        QCOMPARE(55732 % 4, 0);

        // Audible but soft, starting and ending at silence (no click).
        const int samples = 55732 / 2;
        // Scans all 27866 samples of both channels; each sample is widened to int before qAbs, so
        // -32768 cannot overflow.
        int peak = 0;
        for (int i = 0; i < samples; ++i)
            peak = qMax(peak, qAbs(int(Sample(wave, i))));
        QVERIFY2(peak > 8000 && peak < 20000, qPrintable(QString::number(peak)));
        // The first sample must be exactly zero, and the last two (the left and right of the final
        // frame) within 8 of zero.
        QCOMPARE(Sample(wave, 0), 0);
        QVERIFY(qAbs(Sample(wave, samples - 1)) < 8);
        QVERIFY(qAbs(Sample(wave, samples - 2)) < 8);
    }

    // Each row gives a resource path and its pixel size; the loop adds one square icon row for
    // each of the eight sizes, with the size filling both the row name and the path.
    void artwork_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("logo") << ":/images/logo.png" << QSize(98, 55);
        QTest::newRow("save glyph") << ":/images/save.png" << QSize(24, 24);
        QTest::newRow("cancel glyph") << ":/images/cancel.png" << QSize(18, 18);
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("icon %d", size)
                << QStringLiteral(":/icons/korvelo-%1.png").arg(size) << QSize(size, size);
    }

    void artwork()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size);
        QVERIFY(image.hasAlphaChannel());
        // Transparent corners, something drawn in the middle.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // Samples at half the width and a third of the height; for the 98×55 logo that is pixel
        // (49, 18), which must have an alpha above 200 of 255.
        QVERIFY(qAlpha(image.pixel(size.width() / 2, size.height() / 3)) > 200);
    }

    void styleFound()
    {
        // The style must apply without any box, and the application sheet must match the resource
        // file's text exactly.
        QVERIFY(ApplyVisualStyle(*qApp, QStringLiteral("Sapphire Kamri")));
        QVERIFY(MessageBox::TakeRecords().isEmpty());
        QFile sheet(QStringLiteral(":/styles/Sapphire Kamri.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(sheet.readAll()));

        // The sheet reaches the widgets: enabled and disabled buttons look different.
        QPushButton enabled(QStringLiteral("Start"));
        QPushButton disabled(QStringLiteral("Start"));
        disabled.setEnabled(false);
        for (QPushButton* button : {&enabled, &disabled})
            button->resize(75, 25);
        // grab renders each 75×25 button offscreen, so differing images show that the sheet's
        // rules reach the widgets.
        QVERIFY(enabled.grab().toImage() != disabled.grab().toImage());
        const QColor face = enabled.grab().toImage().pixel(6, 12);
        QVERIFY2(face.blue() > face.red(), qPrintable(face.name())); // a blue look

        // Under its sheet the application's style is Fusion.
        qApp->setStyleSheet(QString());
        // Once the sheet is cleared, the style is still Fusion, so applying the named style also
        // replaced the "windows" style set in init.
        QCOMPARE(qApp->style()->name(), QStringLiteral("fusion"));
    }

    void styleMissing()
    {
        // The preset Close answers the single error box, and a failed apply must leave the style
        // and the empty sheet from init unchanged.
        MessageBox::SetNextAnswer(QMessageBox::Close);
        QVERIFY(!ApplyVisualStyle(*qApp, QStringLiteral("No Such Style")));
        const QList<MessageBox::Record> records = MessageBox::TakeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].kind, MessageBox::Kind::CloseError);
        QCOMPARE(records[0].caption, QStringLiteral("Korvelo"));
        QCOMPARE(records[0].text, QStringLiteral("Style 'No Such Style' not found"));
        QCOMPARE(qApp->style()->name(), m_startStyle);
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void chimePlaysWithoutWaiting()
    {
        // No audio device here: the call must come back and the program go on.
        PlayChime();
        // Passes if both calls return; nothing else is checked.
        QTest::qWait(50);
        PlayChime();
        QTest::qWait(50);
    }

    void chimeDecodes()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows plays the chime through PlaySound; Qt Multimedia is not built there");
#else
        QSoundEffect effect;
        effect.setSource(QUrl(QStringLiteral("qrc:/sounds/Chimes.wav")));
        // Waits until loading settles either way, within QTRY's default timeout. The QCOMPARE
        // below then reports an Error as the actual status rather than as a timeout.
        QTRY_VERIFY(effect.status() == QSoundEffect::Ready ||
                    effect.status() == QSoundEffect::Error);
        QCOMPARE(effect.status(), QSoundEffect::Ready);
#endif
    }
};

QTEST_MAIN(ResourcesTest)
#include "tst_Resources.moc"
