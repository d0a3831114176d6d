#pragma once

#include <QString>
#include <QWidget>

class QListWidget;
class QTextBrowser;

// The README, carried in the program's resources, in a window of its own: its sections listed
// on the left, the text on the right. Links within it move to their section; links to the web
// open in the browser. Works without a network and without an installed copy.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the window at the section of that title (its "## " heading); the top when empty or
    // not found.
    void ShowSection(const QString& title);
    // The section titles, in order.
    QStringList Sections() const;
    // The title of the section at the top of the text.
    QString CurrentSection() const;

    // The README as the window shows it: its pictures left out (they live beside it, not in the
    // program).
    static QString HelpMarkdown();

private:
    void OpenLink(const QUrl& url);

    QListWidget* m_sections;
    QTextBrowser* m_text;
};
