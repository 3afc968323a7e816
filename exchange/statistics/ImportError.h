#pragma once
// "Discrepancies in Import File": the examination (or manifest) as the database holds it beside the
// examination record of the statistics file, with the question whether to import anyway.
#include "exchange/statistics/StatsFile.h"
#include "shell/BaseDialogForm.h"

class QLabel;
class TfraButtons;

class TfrmImportError : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmImportError(QWidget *owner = nullptr);

    bool fManifest = false;
    int fExamNo = 0;
    QString fExamName;
    TDateTime fExamDate = 0;
    int fExamQnCount = 0;
    int fExamTestQnCount = 0;
    TTLHVExportExam fImportRec;

    // Fills the labels from the fields; the show does it too.
    void FormShow();

    QLabel *lblHeading, *lblExam, *lblFile, *lblNumber, *lblName, *lblDate, *lblQuestions;
    QLabel *lblExamNo, *lblExamName, *lblExamDate, *lblExamQns;
    QLabel *lblFileNo, *lblFileName, *lblFileDate, *lblFileQns, *lblTestQuestions, *lblAnyway;
    QWidget *pnlError;
    TfraButtons *fraButtons;

protected:
    void showEvent(QShowEvent *event) override;
};
