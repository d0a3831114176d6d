/*
 * Builds the search-options dialog from a copy of a SearchOptions and, on OK, checks the choices
 * and writes them back. The constructor fills the region and language code lists, the two detail
 * buttons, the channel-size box and the result fields, each set from the options passed in. accept
 * reads region, language, results count and the two upload bounds in that order through the
 * options' Read functions. The first one that fails shows its problem, puts the cursor in its box
 * and leaves the dialog open. Only when every field reads and OptionsConflict finds nothing are
 * the fields copied into m_options, so a refused OK leaves Options() as it was.
 */
#include "gui/SearchOptionsDialog.h"

#include "gui/platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

// Both the first entry of each code list and, in CodeOf, a typed text in any letter case that
// means no code.
const QString AnyText = QStringLiteral("Any");

// An editable list of "Name (CODE)" entries after "Any", whose completer finds an entry by any
// part of its text.
QComboBox* CodeList(QWidget* parent, const char* name, const QList<CodeChoice>& choices,
                    const QString& current)
{
    // Editable with NoInsert, so a typed text never becomes a new entry; CodeOf reads it back
    // instead. Each entry's data is its bare code, and "Any" holds an empty string.
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMaxVisibleItems(20);
    list->addItem(AnyText, QString());
    for (const CodeChoice& choice : choices)
        list->addItem(QStringLiteral("%1 (%2)").arg(choice.name, choice.code), choice.code);
    // Typing any part of an entry's text, its name or the code in brackets, brings up the matching
    // entries in a popup.
    list->completer()->setFilterMode(Qt::MatchContains);
    list->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // An empty current picks "Any" at index 0. A code that no entry holds makes findData return
    // -1, and the code is then shown as edit text, so a code typed earlier is still there when the
    // dialog reopens.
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
    // The checks run in order: an empty text or "Any" gives an empty code; then a name matched in
    // any case, or the exact "Name (CODE)" entry text, gives that entry's code. Only when neither
    // matches is the text handed to read. For example, a typed "any" returns an empty QString.
    const QString text = list.currentText().trimmed();
    if (text.isEmpty() || text.compare(AnyText, Qt::CaseInsensitive) == 0)
        return QString();
    for (const CodeChoice& choice : choices) {
        if (text.compare(choice.name, Qt::CaseInsensitive) == 0 ||
            text == QStringLiteral("%1 (%2)").arg(choice.name, choice.code))
            return choice.code;
    }
    // read either returns a code or returns nullopt with problem filled; accept refuses OK on the
    // nullopt.
    return read(text, problem);
}

QLineEdit* TextBox(QWidget* parent, const char* name, const QString& text,
                   const QString& placeholder, const QString& toolTip)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setPlaceholderText(placeholder);
    box->setToolTip(toolTip);
    return box;
}

// A fixed list of words, each entry's data the option's value.
template <typename T>
QComboBox* ChoiceList(QWidget* parent, const char* name,
                      const std::vector<std::pair<QString, T>>& choices, T current)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // Each value is stored as int data, and accept casts it back to the enum. When current matches
    // no value, the list keeps its first entry, which QComboBox selects when the first item is
    // added.
    for (const auto& [text, value] : choices) {
        list->addItem(text, int(value));
        if (value == current)
            list->setCurrentIndex(list->count() - 1);
    }
    return list;
}

// Shows the problem and puts the cursor in the box, its text selected.
void Refuse(QWidget* dialog, QLineEdit* box, const QString& problem)
{
    // Takes a QLineEdit only, so accept repeats these steps for the two combo boxes through their
    // line edits.
    MessageBox::ShowPlain(dialog, problem);
    box->setFocus();
    box->selectAll();
}

} // namespace

// m_options starts as the whole options passed in, so fields this dialog does not show pass
// unchanged into Options().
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

    auto* deeper = new QGroupBox(QStringLiteral("Results"), this);
    auto* deeperForm = new QFormLayout(deeper);
    // The count is shown as plain text and is checked only when OK is pressed, by
    // ReadResultsCount.
    m_results = TextBox(deeper, "resultsEdit", QString::number(options.results), QString(),
                        QStringLiteral("1 to 500. Past 50 they come in pages of up to 50, and "
                                       "every page is one search of the day's quota."));
    deeperForm->addRow(QStringLiteral("Results per &keyword:"), m_results);
    m_uploadedAfter =
        TextBox(deeper, "uploadedAfterEdit", options.uploadedAfter,
                QStringLiteral("any time: YYYY-MM-DD, or days such as 30d"),
                QStringLiteral("A date (from its midnight UTC), or a number of days such as 30d, "
                               "counted back from each run's start."));
    deeperForm->addRow(QStringLiteral("Uploaded &after:"), m_uploadedAfter);
    m_uploadedBefore = TextBox(deeper, "uploadedBeforeEdit", options.uploadedBefore,
                               QStringLiteral("any time: YYYY-MM-DD"),
                               QStringLiteral("A date (up to its midnight UTC)."));
    deeperForm->addRow(QStringLiteral("Uploaded &before:"), m_uploadedBefore);
    m_length =
        ChoiceList<VideoLength>(deeper, "lengthList",
                                {{QStringLiteral("Any"), VideoLength::Any},
                                 {QStringLiteral("Short (under 4 minutes)"), VideoLength::Short},
                                 {QStringLiteral("Medium (4 to 20 minutes)"), VideoLength::Medium},
                                 {QStringLiteral("Long (over 20 minutes)"), VideoLength::Long}},
                                options.length);
    deeperForm->addRow(QStringLiteral("Len&gth:"), m_length);
    m_order = ChoiceList<ResultOrder>(deeper, "orderList",
                                      {{QStringLiteral("Relevance"), ResultOrder::Relevance},
                                       {QStringLiteral("Date (newest first)"), ResultOrder::Date},
                                       {QStringLiteral("Views"), ResultOrder::Views},
                                       {QStringLiteral("Rating"), ResultOrder::Rating}},
                                      options.order);
    deeperForm->addRow(QStringLiteral("&Order:"), m_order);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SearchOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SearchOptionsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(details);
    layout->addWidget(m_channelSizes);
    layout->addWidget(deeper);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

// The first failing field stops the checks, so at most one message is shown for each press of OK.
// The same problem string is reused by every reader.
void SearchOptionsDialog::accept()
{
    QString problem;
    const std::optional<QString> region =
        CodeOf(*m_region, RegionChoices(), ReadRegionCode, problem);
    if (!region) {
        MessageBox::ShowPlain(this, problem);
        m_region->setFocus();
        // The editable combo's own line edit gets the selection, as Refuse does for plain boxes.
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
    const std::optional<int> results = ReadResultsCount(m_results->text().trimmed(), problem);
    if (!results)
        return Refuse(this, m_results, problem);
    const std::optional<QString> after =
        ReadUploadedAfter(m_uploadedAfter->text().trimmed(), problem);
    if (!after)
        return Refuse(this, m_uploadedAfter, problem);
    const std::optional<QString> before =
        ReadUploadedBefore(m_uploadedBefore->text().trimmed(), problem);
    if (!before)
        return Refuse(this, m_uploadedBefore, problem);
    // The conflict check runs on a copy that carries the new dates, while every other field is as
    // m_options holds it. m_options itself is still untouched if the check refuses.
    SearchOptions chosen = m_options;
    chosen.uploadedAfter = *after;
    chosen.uploadedBefore = *before;
    // The check is given the current UTC time. A non-empty result is the problem, and it is shown
    // at the uploaded-after box.
    if (const QString conflict = OptionsConflict(chosen, QDateTime::currentDateTimeUtc());
        !conflict.isEmpty())
        return Refuse(this, m_uploadedAfter, conflict);

    // Nothing can fail from here on, so all fields are written in one go.
    m_options.region = *region;
    m_options.language = *language;
    m_options.results = *results;
    m_options.uploadedAfter = *after;
    m_options.uploadedBefore = *before;
    // Turns the int data stored by ChoiceList back into the enum.
    m_options.length = VideoLength(m_length->currentData().toInt());
    m_options.order = ResultOrder(m_order->currentData().toInt());
    m_options.details =
        m_perKeyword->isChecked() ? DetailsRequests::PerKeyword : DetailsRequests::PerVideo;
    m_options.channelSizes = m_channelSizes->isChecked();
    // Only at this point does the dialog close as accepted.
    QDialog::accept();
}
