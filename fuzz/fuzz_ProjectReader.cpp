// Feeds arbitrary bytes to the project reader. Beyond "no crash": whatever loaded, completely
// or in part, must save to a file that loads back without a failure and saves to the same bytes.

#include "core/UserError.h"
#include "core/files/ProjectFile.h"
#include "core/table/ResultsModel.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray Saved(const QStringList& keywords, const ResultsModel& model)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SaveProject(keywords, model, buffer);
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList keywords;
    ResultsModel model;
    try {
        LoadProject(ReadTextLines(bytes), keywords, model);
    } catch (const UserError&) {
        // a partial load keeps what was appended
    }

    const QByteArray first = Saved(keywords, model);
    QStringList keywordsAgain;
    ResultsModel modelAgain;
    try {
        LoadProject(ReadTextLines(first), keywordsAgain, modelAgain);
    } catch (const UserError&) {
        std::abort(); // a file we wrote must load
    }
    if (keywordsAgain.size() != keywords.size() || modelAgain.RowCount() != model.RowCount())
        std::abort();
    if (Saved(keywordsAgain, modelAgain) != first)
        std::abort();
    return 0;
}
