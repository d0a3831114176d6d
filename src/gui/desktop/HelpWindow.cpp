/*
 * Shows the bundled README in a text browser beside a list of its level-2 headings. HelpMarkdown
 * reads the resource and strips image markup before setMarkdown, and the constructor then fills
 * the list from the heading blocks. ShowSection is reached from the list, from anchor links inside
 * the text and from callers. It brings the window forward and scrolls to the heading that matches
 * by title or by anchor. CurrentSection goes the other way, from the scroll position to the last
 * heading at or above it. Web links go to the system shell, because the browser follows no links
 * itself.
 */
#include "gui/desktop/HelpWindow.h"

#include "gui/desktop/SecondaryWindow.h"
#include "gui/platform/ShellOpen.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

namespace {

// A heading's anchor as the README's own links write it: lower case, blanks as "-", other
// punctuation dropped.
QString Anchor(const QString& title)
{
    // Letters, digits, "-" and "_" are kept and spaces become "-"; so "Getting Started!" gives
    // "getting-started".
    QString anchor;
    for (const QChar c : title.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor.append(c);
        else if (c == QLatin1Char(' '))
            anchor.append(QLatin1Char('-'));
    }
    return anchor;
}

QTextBlock HeadingBlock(const QTextDocument& document, const QString& titleOrAnchor)
{
    // Any heading level can match, and the first match in the document wins. An invalid block is
    // returned when none matches.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0)
            continue;
        const QString title = block.text().trimmed();
        if (title == titleOrAnchor || Anchor(title) == titleOrAnchor)
            return block;
    }
    return QTextBlock();
}

} // namespace

QString HelpWindow::HelpMarkdown()
{
    QFile file(QStringLiteral(":/help/README.md"));
    // When the resource is missing the text is empty, and so are the window and the section list.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    // Removes each ![alt](target) image so the browser never tries to load pictures.
    static const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\([^)]*\))"));
    text.remove(picture);
    return text;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Korvelo Help"));
    m_sections = new QListWidget(this);
    m_sections->setObjectName(QStringLiteral("helpSections"));
    m_sections->setAccessibleName(QStringLiteral("Sections"));
    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("helpText"));
    // With link following off, every click on a link reaches OpenLink.
    m_text->setOpenLinks(false);
    m_text->setMarkdown(HelpMarkdown());
    // Only level-2 headings are listed, but ShowSection finds a heading of any level.
    for (QTextBlock block = m_text->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 2)
            m_sections->addItem(block.text().trimmed());
    }
    m_sections->setMaximumWidth(220);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_sections);
    layout->addWidget(m_text, 1);

    // Both signals are connected, so a section opens by mouse click and by keyboard activation.
    connect(m_sections, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ShowSection(item->text()); });
    connect(m_sections, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ShowSection(item->text()); });
    connect(m_text, &QTextBrowser::anchorClicked, this, &HelpWindow::OpenLink);
    MakeSecondaryWindow(this, QStringLiteral("Help"), QSize(900, 600));
}

QStringList HelpWindow::Sections() const
{
    QStringList titles;
    for (int i = 0; i < m_sections->count(); ++i)
        titles.append(m_sections->item(i)->text());
    return titles;
}

void HelpWindow::ShowSection(const QString& title)
{
    show();
    raise();
    activateWindow();
    const QTextBlock block = HeadingBlock(*m_text->document(), title);
    // A title with no matching heading scrolls to the top of the text and leaves the list's
    // current item as it is.
    int top = 0;
    if (block.isValid()) {
        // The block's top in document coordinates is used as the scroll bar value.
        top = int(m_text->document()->documentLayout()->blockBoundingRect(block).top());
        QTextCursor cursor(block);
        m_text->setTextCursor(cursor);
        // The list item is found by the heading's text, so a call made with an anchor also marks
        // the list entry, when that heading is a listed level-2 one.
        const QList<QListWidgetItem*> items =
            m_sections->findItems(block.text().trimmed(), Qt::MatchExactly);
        if (!items.isEmpty())
            m_sections->setCurrentItem(items.first());
    }
    m_text->verticalScrollBar()->setValue(top);
}

QString HelpWindow::CurrentSection() const
{
    // Headings are walked in document order, and the walk stops at the first one whose top lies
    // more than a pixel below the scroll value. The result is the last heading before that, or
    // empty when the view is above every heading.
    const int top = m_text->verticalScrollBar()->value();
    QString current;
    for (QTextBlock block = m_text->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0)
            continue;
        // The extra pixel allows for the int rounding that ShowSection applies to the same top.
        if (m_text->document()->documentLayout()->blockBoundingRect(block).top() > top + 1)
            break;
        current = block.text().trimmed();
    }
    return current;
}

void HelpWindow::OpenLink(const QUrl& url)
{
    // http and https links go to the system shell. Any other link with a fragment is handled as a
    // section anchor, and the rest are ignored.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        ShellOpen::OpenAddress(url.toString());
        return;
    }
    if (url.hasFragment())
        ShowSection(url.fragment());
}
