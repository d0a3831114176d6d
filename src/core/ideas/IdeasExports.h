#pragma once

#include "core/ideas/KeywordIdeas.h"
#include "core/platform/LocaleFacts.h"

#include <QString>

#include <vector>

class QIODevice;

// The ideas' files. CSV and HTML follow the rules of the table's exports: the text file rules
// (line ends CR LF, the text encoding with its byte-order mark), every CSV field in double quotes
// with inner quotes doubled, every text in HTML escaped. Each writer throws UserError
// "Stream write error" when the device takes less than given; the file-name forms write through
// QSaveFile (a failure keeps the previous file) and also throw "Cannot create file "%s". %s".

// The header row ("Idea","Videos","Keywords","Views","Source"), then one row per idea with the
// cell texts of IdeaCells, separated by separator (the locale's list separator unless given).
void IdeasCsv(const std::vector<KeywordIdea>& ideas, QIODevice& device,
              const QString& separator = ListSeparator());
void IdeasCsv(const std::vector<KeywordIdea>& ideas, const QString& fileName,
              const QString& separator = ListSeparator());

// A page titled "Korvelo Keyword Ideas" with one table of the ideas. No scripts, no external
// files.
void IdeasHtml(const std::vector<KeywordIdea>& ideas, QIODevice& device);
void IdeasHtml(const std::vector<KeywordIdea>& ideas, const QString& fileName);
