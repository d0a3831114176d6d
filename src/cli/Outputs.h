#pragma once

#include "cli/CliOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

class QDate;
class ResultsModel;

// Writes "korvelo-cli: " (as a usage error begins), ErrorText(message) (UserError.h) with its
// control characters escaped (EscapeControlCharacters), and a line break to standard error.
void ReportFailure(const QString& message);

// Throws UsageError when two of the outputs, summary outputs and ideas outputs name the same file
// (as WrittenFilePath resolves it): "output 'NAME' is given more than once" for the same name,
// else "outputs 'NAME' and 'NAME' are the same file", outputs first, each in the order given.
// Otherwise one output would silently overwrite the other.
void CheckOutputsDistinct(const QList<OutputFile>& outputs,
                          const QList<SummaryOutputFile>& summaryOutputs,
                          const QList<IdeasOutputFile>& ideasOutputs = {},
                          const QList<TrackingOutputFile>& trackingOutputs = {});

// Checks that every output can be created, without touching any of them, so that a run does
// not spend the user's quota on results it cannot keep. Reports each one that cannot. True when
// all can.
bool CheckOutputsCreatable(const QList<OutputFile>& outputs);
bool CheckOutputsCreatable(const QList<SummaryOutputFile>& outputs);

// Writes the keyword lines and rows to each output in the format its extension asks for. A
// file that cannot be written is reported and the next one is still written. True when every
// output was written.
bool WriteOutputs(const QList<OutputFile>& outputs, const QStringList& keywordLines,
                  const ResultsModel& model);

// Writes the keyword summary of the rows, ages counted to asOf, to each output in the form its
// extension asks for, as WriteOutputs does. Videos whose upload date does not read are named on
// standard error (UndatedVideosNote). True when every output was written.
bool WriteSummaryOutputs(const QList<SummaryOutputFile>& outputs, const ResultsModel& model,
                         const QDate& asOf);

// Writes the keyword ideas of the rows (with the tags they keep), leaving out the keyword lines'
// keywords, to each output in the form its extension asks for, as WriteOutputs does. True when
// every output was written.
bool WriteIdeasOutputs(const QList<IdeasOutputFile>& outputs, const ResultsModel& model,
                       const QStringList& keywordLines, int minVideos = 2, int top = 0);
