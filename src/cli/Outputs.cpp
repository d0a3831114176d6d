#include "cli/Outputs.h"

#include "UserError.h"
#include "cli/Terminal.h"
#include "files/Exports.h"
#include "files/ProjectFile.h"
#include "files/TextFile.h"
#include "platform/TerminalText.h"
#include "table/ResultsModel.h"

void ReportFailure(const QString& message)
{
    // Messages carry file names and text read from files and responses.
    WriteError(EscapeControlCharacters(ErrorText(message)) + QLatin1Char('\n'));
}

namespace {

struct CreationChecked
{
};

} // namespace

bool CheckOutputsCreatable(const QList<OutputFile>& outputs)
{
    bool allCreatable = true;
    for (const OutputFile& output : outputs) {
        try {
            // Leaving before the commit drops the temporary file; an existing file stays.
            WriteTextFile(output.fileName, [](QIODevice&) { throw CreationChecked(); });
        } catch (const CreationChecked&) {
        } catch (const UserError& error) {
            ReportFailure(error.Message());
            allCreatable = false;
        }
    }
    return allCreatable;
}

bool WriteOutputs(const QList<OutputFile>& outputs, const QStringList& keywordLines,
                  const ResultsModel& model)
{
    bool allWritten = true;
    for (const OutputFile& output : outputs) {
        try {
            switch (output.format) {
            case OutputFormat::Project:
                SaveProject(keywordLines, model, output.fileName);
                break;
            case OutputFormat::Csv:
                ExportToCSV(model, output.fileName);
                break;
            case OutputFormat::Html:
                ExportToHTML(model, output.fileName);
                break;
            }
        } catch (const UserError& error) {
            ReportFailure(error.Message());
            allWritten = false;
        }
    }
    return allWritten;
}
