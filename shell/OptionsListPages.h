#pragma once
// The pages of the options dialog that edit lists: the statistics bands, the question statuses and the flags.
// Each fills itself from the settings and hands back its rows; the dialog checks and stores them on OK.
#include "shell/OptionsStore.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TfrmBase;

// Selects the entry of exactly this text, or none.
void SelectExactText(QComboBox *combo, const QString &text);

class TfraBandsPage : public QWidget
{
public:
    explicit TfraBandsPage(TfrmBase &form);

    void Fill(const TDefaults &defaults);
    std::vector<TBandRow> Rows(QTableWidget *grid) const;
    // The colour of a facility grid row; row 0 is the first data row (the header is not a row here).
    QColor RowColour(int row) const;

    QLabel *lblFacility = nullptr, *lblDiscrim = nullptr;
    QTableWidget *sgdFacility = nullptr, *sgdDiscrim = nullptr;

private:
    void FillGrid(QTableWidget *grid, const std::vector<TBandRow> &rows);
    QTableWidget *Grid(int tag) const { return tag == 1 ? sgdFacility : sgdDiscrim; }
    void Insert(int tag);
    void Append(int tag);
    void Delete(int tag);
    void ChooseColour(int row);

    TfrmBase &fForm;
    std::vector<QColor> fCellColours;
};

class TfraStatusPage : public QWidget
{
public:
    explicit TfraStatusPage(TfrmBase &form);

    // The status lists of other pages, given the same names as this page's lists.
    void AddStatusList(QComboBox *combo, QString TDefaults::*selected);
    void Fill(const TDefaults &defaults);
    // The grid's texts into the rows, which OK saves.
    TStatusListEditor &ReadGrid();

    QLabel *lblStatus = nullptr;
    QTableWidget *sgdStatus = nullptr;
    QComboBox *cmbNewStatus = nullptr, *cbxLock = nullptr, *cbxUnlock = nullptr, *cbxTestQns = nullptr;
    QCheckBox *chkLock = nullptr, *chkChangeStatus = nullptr;
    QWidget *pnlLockStatus = nullptr;
    QPushButton *btnStatusInsert = nullptr, *btnStatusAppend = nullptr, *btnStatusDelete = nullptr,
                *btnStatusApply = nullptr;

private:
    void FillGrid();
    void UpdateButtons();
    void Insert(bool append);
    void Delete();
    void Apply();
    void FillCombos();

    TfrmBase &fForm;
    TStatusListEditor fStatuses;
    std::vector<std::pair<QComboBox *, QString TDefaults::*>> fLists;
};

class TfraFlagsPage : public QWidget
{
public:
    explicit TfraFlagsPage(TfrmBase &form);

    void Fill(const TDefaults &defaults);
    std::vector<TFlagRow> Rows() const;
    // The text box of a flag row, to show where a check failed.
    QWidget *RowEdit(int index) const;

    QLabel *lblShowFlags = nullptr;
    QWidget *pnlFlags = nullptr;

private:
    void AddRow(int index, const QString &text, bool checked);
    void Add();

    TfrmBase &fForm;
    int fFlagCount = 0;
};
