#pragma once

#include "core/files/TextFile.h"
#include "core/table/ResultsModel.h"

// The table's files (the project file and both exports) hold one line per row, made by
// lineOf(row). A run drafts those lines as rows arrive; the file takes the draft as it is.

// Appends to draft the lines of the rows after those it holds, as many as its limit takes.
template <typename LineOf>
void DraftRowLines(const ResultsModel& model, EncodedLines& draft, LineOf lineOf)
{
    if (draft.IsFull())
        return;
    for (int i = int(draft.Count()); i < model.RowCount(); ++i) {
        if (!draft.Append(lineOf(model.Row(i))))
            return;
    }
}

// Writes the lines of every row: the drafted ones (may be null) as they are, then the others.
template <typename LineOf>
void WriteRowLines(TextLineWriter& writer, const ResultsModel& model, const EncodedLines* drafted,
                   LineOf lineOf)
{
    int first = 0;
    if (drafted) {
        writer.WriteEncoded(*drafted);
        first = int(drafted->Count());
    }
    for (int i = first; i < model.RowCount(); ++i)
        writer.WriteLine(lineOf(model.Row(i)));
}
