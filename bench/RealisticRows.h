/*
 * RealisticRecord builds one VideoRecord from the generator it is given, drawing its values in a
 * fixed order, so the same seed and the same call sequence give the same rows every time.
 * FillRealistic creates that generator and draws records for indexes 0 to count - 1 in turn,
 * handing each to the model. The generator is shared across calls, so each record's random fields
 * depend on every record drawn before it.
 */
#pragma once

// 100,000 rows that look like a real table: titles of mixed words and letter case, view counts
// spread over several orders of magnitude, like counts as text, upload days over many years.

#include "core/platform/LocaleFacts.h"
#include "core/table/ResultsModel.h"

#include <QRandomGenerator>
#include <QStringList>

#include <cmath>
#include <memory>

// index alone fixes id and rank; descriptionLength is the description's exact length in
// characters.
inline std::unique_ptr<VideoRecord> RealisticRecord(QRandomGenerator& random, int index,
                                                    int descriptionLength)
{
    // Static, so the word lists are built once and shared by every call.
    static const QStringList words = {
        "How",   "to",     "play",      "Guitar",   "lesson",   "for",    "Beginners",
        "the",   "best",   "Review",    "2023",     "tutorial", "Easy",   "cooking",
        "pasta", "Café",   "vlog",      "Tokyo",    "night",    "walk",   "4K",
        "LIVE",  "full",   "album",     "piano",    "cover",    "don't",  "Top 10",
        "co-op", "game",   "ÜBER",      "straße",   "funny",    "cats",   "compilation",
        "news",  "today",  "Minecraft", "speedrun", "World",    "record", "DIY",
        "home",  "repair", "workout",   "yoga",     "morning",  "routine"};
    static const QStringList keywords = {"guitar lesson", "pasta", "tokyo walk", "piano cover",
                                         "minecraft",     "yoga",  "diy repair", "cats"};
    auto record = std::make_unique<VideoRecord>();
    // Zero-padded to ten digits, e.g. index 42 gives "v0000000042", so ids stay unique and sort in
    // index order.
    record->id = QStringLiteral("v%1").arg(index, 10, 10, QLatin1Char('0'));
    record->rank = index + 1;
    record->keyword = keywords[int(random.bounded(keywords.size()))];
    // bounded(8) yields 0 to 7, so titles have 4 to 11 words.
    const int wordCount = 4 + int(random.bounded(8));
    QString title;
    for (int w = 0; w < wordCount; ++w) {
        if (w)
            title += u' ';
        title += words[int(random.bounded(words.size()))];
    }
    record->title = title;
    // Left uninitialized because the loop below overwrites every character with a random lowercase
    // letter.
    QString description(descriptionLength, Qt::Uninitialized);
    for (QChar& c : description)
        c = QChar(u'a' + char16_t(random.bounded(26)));
    record->description = description;
    // Day offsets 0 to 6499 from 1 January 2006 span about 17.8 years.
    record->uploaded = ShortDateText(QDate(2006, 1, 1).addDays(random.bounded(6500)));
    // A uniform exponent in [0, 8.5) spreads views evenly per order of magnitude, from 1 up to
    // about 316 million, which still fits an int.
    record->viewCount = int(std::pow(10.0, random.bounded(8.5)));
    // bounded(50) is zero about once in 50 draws, leaving a null like count; otherwise 0 to
    // 199,999 as text.
    record->likeCount = random.bounded(50) ? QString::number(random.bounded(200000)) : QString();
    record->commentCount = int(random.bounded(20000));
    record->totalResults = int(random.bounded(1000000));
    return record;
}

inline void FillRealistic(ResultsModel& model, int count, int descriptionLength, quint32 seed = 1)
{
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i)
        model.AddResultRow(RealisticRecord(random, i, descriptionLength));
}
