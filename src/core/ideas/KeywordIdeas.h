#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class ResultsModel;

// What the ideas read of one row.
struct IdeaSourceRow
{
    QString videoId;
    QString keyword;
    QString title;
    qint64 views = 0;
    // The row's kept tag list; absent for rows read from a project file.
    std::optional<QStringList> tags;
};

// Where an idea was found.
enum class IdeaSource
{
    Tag,
    Title,
    Both,
};

// One new keyword.
struct KeywordIdea
{
    // In the letter case most of its videos use.
    QString text;
    // Distinct videos using it.
    int videos = 0;
    // Distinct keywords (by their text exactly) whose rows hold it.
    int keywords = 0;
    // Sum of the views of those videos, each video counted once (saturates at the 64-bit
    // maximum).
    qint64 views = 0;
    IdeaSource source = IdeaSource::Title;
};

struct IdeaOptions
{
    // Ideas found in fewer videos are left out; below 2 counts as 2 (an idea of one video is
    // never shown).
    int minVideos = 2;
    // Only the first this many of the ranked list; 0 or below: all.
    int top = 0;
};

// The ideas of the rows at hand, ranked.
//
// Sources, per row: each tag taken whole, and the phrases of the title.
// - A tag is trimmed and its inner runs of white space made one space.
// - A word is a run of letters, digits and combining marks; an apostrophe (' or U+2019) between
//   two of those stays inside the word. A phrase is a run of 2 to 4 words of the title with only
//   white space between them: any other character (punctuation, symbols, emoji) ends the run. A
//   phrase is shown as its words joined by one space.
// - A phrase may not begin or end with a filler word. The filler words are short lists of
//   articles, prepositions, conjunctions, possessives and forms of "to be" in English, French,
//   German, Spanish, Portuguese and Italian (one list for all, so a word that is a common word of
//   meaning in another of them, such as "son" or "con", is left off; "die" stays, far more often
//   the German article than the English verb).
// - Chinese, Japanese, Thai, Lao, Khmer and Burmese do not separate words by spaces, so a run of
//   letters holding any Han, Hiragana, Katakana, Bopomofo, Thai, Lao, Khmer or Myanmar letter is
//   not a word: it gives no phrase and ends the run around it. Such titles give no title phrases
//   (their tags still count); scripts written with spaces, such as Cyrillic, Greek or Korean,
//   give phrases like Latin ones.
// Texts are compared after Unicode normalization (NFC) and simple case folding, which does not
// depend on the locale, with U+2019 read as an apostrophe.
//
// An idea equal to one of keywordLines (trimmed, case-folded) or to a keyword of the rows
// themselves (already searched, so not new) is left out, as is one found in fewer than
// options.minVideos videos. Videos are told apart by their id (a row without one is a video of
// its own); a video found under several keywords counts once, with the largest view count of its
// rows (counts only grow, so that is the latest).
// Ranked by Videos, then Views (both descending), then the idea's case-folded text in code-unit
// order; the shown letter case is the one most of its videos use, ties going to the form first
// in code-unit order. The result depends on the rows and lines only, not on the rows' order or on
// hash order, and is the same on every machine.
std::vector<KeywordIdea> FindKeywordIdeas(const std::vector<IdeaSourceRow>& rows,
                                          const QStringList& keywordLines,
                                          const IdeaOptions& options = {});

// The source rows of the results table, in table order, with the tags the rows keep (absent for
// rows read from a project file).
std::vector<IdeaSourceRow> IdeaSourceRows(const ResultsModel& model);

// What adding ideas to the keyword list appends: each idea trimmed (as the run trims a line),
// in order, leaving out blank ones and any equal to a line already in the list or to an idea
// before it, compared trimmed and case-folded as the ideas compare texts.
QStringList NewKeywordLines(const QStringList& keywordLines, const QStringList& ideas);

// The ideas' columns, in table order.
enum IdeaColumn : int
{
    IdeaText = 0,
    IdeaVideos,
    IdeaKeywords,
    IdeaViews,
    IdeaSourceColumn,
};
constexpr int IdeaColumnCount = 5;

// "Idea", "Videos", "Keywords", "Views", "Source".
const std::array<QString, IdeaColumnCount>& IdeaColumnCaptions();

// "tag", "title" or "both".
QString IdeaSourceText(IdeaSource source);

// The cell texts of an idea: its text, the numbers in plain decimal digits, the source.
QStringList IdeaCells(const KeywordIdea& idea);
