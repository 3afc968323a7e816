#pragma once
// The item preview: which items of one multiple true/false or extended matching question an examination takes
// (omitted items never), with each item's mean statistics and, below, the statistics of one past use at a time.
// The rules of ticks and uses are the plain functions below; the window shows them.
#include "data/Defaults.h"
#include "model/DisplayQuestion.h"
#include "shell/BaseDialogForm.h"

#include <QStringList>

#include <random>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class TBank;
class TfraButtons;
class TQnStats;

// Rows to tick for a random choice of n items: n (at most the items not omitted) distinct rows, none omitted.
std::vector<int> RandomItemRows(const std::vector<bool> &omitted, int n, std::mt19937 &generator);
// Writes the ticks (one per item of the current text, in item order) into the question: items' exam status,
// its chosen items, the text's selected count and the question's own status (selected when any is ticked).
void ApplyItemTicks(TQuestion &question, const std::vector<bool> &ticked);
// The description of the last band whose lower bound is below the value and whose upper bound is not.
QString StatsRangeDescription(const TStatsList &ranges, float value);
// The grid of one use, one row per list: "Items used:" and the used items' labels, the answers, facility with
// its descriptions, biserial with its descriptions, discrimination; {"None"} when no item was used.
std::vector<QStringList> UseRows(const TBaseQuestion &text, const TQnStats &use, const TDefaults &settings);

class TfrmPreviewItems : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmPreviewItems(QWidget *owner = nullptr);

    TQuestion *Question = nullptr; // not owned
    TBank *CurrentBank = nullptr;
    TDisplayQuestionOptions DisplayOptions;
    bool ReadOnly = false;
    TBaseQuestion *BaseQuestion() const;

    void SelectAll();
    void SelectNone();
    void SelectRandom();
    void ShowUse();
    int UseCount() const { return int(fUses.size()); }
    void SetUseIndex(int index);

    QTreeWidget *lvItems = nullptr;
    QLabel *pnlExam = nullptr;
    QTableWidget *lvStats = nullptr;
    QToolButton *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr;
    QLabel *lblItems = nullptr, *lblHistory = nullptr;
    QPushButton *btnAll = nullptr, *btnNone = nullptr, *btnRandom = nullptr;
    TfraButtons *fraButtons = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Build();
    bool Omitted(int row) const;
    std::vector<bool> Ticks() const;

    std::vector<TQnStats *> fUses; // by test date, records of the text
    int fUseIndex = -1;
    bool fBuilding = false;
};
