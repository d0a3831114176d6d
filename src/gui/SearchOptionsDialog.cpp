#include "gui/SearchOptionsDialog.h"

#include "gui/platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString AnyText = QStringLiteral("Any");

// An editable list of "Name (CODE)" entries after "Any", whose completer finds an entry by any
// part of its text.
QComboBox* CodeList(QWidget* parent, const char* name, const QList<CodeChoice>& choices,
                    const QString& current)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMaxVisibleItems(20);
    list->addItem(AnyText, QString());
    for (const CodeChoice& choice : choices)
        list->addItem(QStringLiteral("%1 (%2)").arg(choice.name, choice.code), choice.code);
    list->completer()->setFilterMode(Qt::MatchContains);
    list->completer()->setCompletionMode(QCompleter::PopupCompletion);
    const int index = current.isEmpty() ? 0 : list->findData(current);
    if (index >= 0)
        list->setCurrentIndex(index);
    else
        list->setEditText(current);
    return list;
}

// The code of what the list shows: an entry's text or name, "Any" or nothing (any), else the
// text itself as a code, read by read.
std::optional<QString> CodeOf(const QComboBox& list, const QList<CodeChoice>& choices,
                              std::optional<QString> (*read)(const QString&, QString&),
                              QString& problem)
{
    const QString text = list.currentText().trimmed();
    if (text.isEmpty() || text.compare(AnyText, Qt::CaseInsensitive) == 0)
        return QString();
    for (const CodeChoice& choice : choices) {
        if (text.compare(choice.name, Qt::CaseInsensitive) == 0 ||
            text == QStringLiteral("%1 (%2)").arg(choice.name, choice.code))
            return choice.code;
    }
    return read(text, problem);
}

} // namespace

SearchOptionsDialog::SearchOptionsDialog(const SearchOptions& options, QWidget* parent)
    : QDialog(parent), m_options(options)
{
    setObjectName(QStringLiteral("searchOptionsDialog"));
    setWindowTitle(QStringLiteral("Korvelo - Search Options"));

    auto* form = new QFormLayout;
    m_region = CodeList(this, "regionList", RegionChoices(), options.region);
    m_region->setToolTip(QStringLiteral("Search as from this country: the videos that can be "
                                        "watched there."));
    form->addRow(QStringLiteral("&Region:"), m_region);
    m_language = CodeList(this, "languageList", LanguageChoices(), options.language);
    m_language->setToolTip(QStringLiteral("Prefer videos in this language. A preference, not a "
                                          "filter: videos in other languages still come."));
    form->addRow(QStringLiteral("&Language:"), m_language);
    auto* note = new QLabel(
        QStringLiteral("Region: the videos that can be watched in that country. Language: a "
                       "preference, not a filter."),
        this);
    note->setObjectName(QStringLiteral("optionsNote"));
    note->setWordWrap(true);
    form->addRow(note);

    auto* details = new QGroupBox(QStringLiteral("Video details"), this);
    auto* detailsLayout = new QVBoxLayout(details);
    m_perVideo = new QRadioButton(QStringLiteral("One request per &video (1 unit each)"), details);
    m_perVideo->setObjectName(QStringLiteral("perVideoButton"));
    m_perKeyword = new QRadioButton(
        QStringLiteral("One request per &keyword (1 unit a keyword, far faster)"), details);
    m_perKeyword->setObjectName(QStringLiteral("perKeywordButton"));
    (options.details == DetailsRequests::PerKeyword ? m_perKeyword : m_perVideo)->setChecked(true);
    detailsLayout->addWidget(m_perVideo);
    detailsLayout->addWidget(m_perKeyword);

    m_channelSizes = new QCheckBox(
        QStringLiteral("Ask for the &channels' subscriber counts (1 unit a keyword)"), this);
    m_channelSizes->setObjectName(QStringLiteral("channelSizesBox"));
    m_channelSizes->setChecked(options.channelSizes);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SearchOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SearchOptionsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(details);
    layout->addWidget(m_channelSizes);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

void SearchOptionsDialog::accept()
{
    QString problem;
    const std::optional<QString> region =
        CodeOf(*m_region, RegionChoices(), ReadRegionCode, problem);
    if (!region) {
        MessageBox::ShowPlain(this, problem);
        m_region->setFocus();
        m_region->lineEdit()->selectAll();
        return;
    }
    const std::optional<QString> language =
        CodeOf(*m_language, LanguageChoices(), ReadLanguageCode, problem);
    if (!language) {
        MessageBox::ShowPlain(this, problem);
        m_language->setFocus();
        m_language->lineEdit()->selectAll();
        return;
    }
    m_options.region = *region;
    m_options.language = *language;
    m_options.details =
        m_perKeyword->isChecked() ? DetailsRequests::PerKeyword : DetailsRequests::PerVideo;
    m_options.channelSizes = m_channelSizes->isChecked();
    QDialog::accept();
}
