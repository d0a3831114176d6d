#pragma once

#include "core/tracking/KeywordTrend.h"

#include <QWidget>

class QLabel;
class QStandardItemModel;
class QTableView;

// The window "Korvelo - Keyword Trend": one keyword over the kept runs that searched it, a line
// chart (positions of your channels above, median views per day below) beside its table. Not
// modal; it deletes itself when closed.
class TrendWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TrendWindow(KeywordTrend trend, QWidget* parent = nullptr);

    // Reads the keyword's trend from the history file (empty: the usual one) and opens the
    // window; a history that cannot be read is said in the standard error box, and nothing
    // opens.
    static TrendWindow* Open(QWidget* parent, const QString& keyword, const QStringList& channels,
                             const QString& historyFileName = {});

    const KeywordTrend& Trend() const { return m_trend; }
    QTableView* Table() const { return m_table; }
    QWidget* Chart() const { return m_chart; }

private:
    KeywordTrend m_trend;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QWidget* m_chart = nullptr;
};
