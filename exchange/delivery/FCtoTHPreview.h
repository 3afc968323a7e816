#pragma once
// The exchange-file viewer: an examination export (.exm, Ferncast or KTR) or a statistics file (.exp) of the
// delivery products shown record by record, the header above lists of the examinations, the questions of the
// selected examination, the items of the selected question and, for stations, the responses of the selected
// item; every column named after its record field. A file that cannot be read to its end shows what could be
// read and says where it stopped.
#include "exchange/delivery/ExchangeFileReader.h"
#include "shell/BaseDialogForm.h"

class QIODevice;
class QLabel;
class QLineEdit;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmFCtoTHPreview : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmFCtoTHPreview(QWidget *owner = nullptr);

    // Reads the stream from its start (it stays the caller's); false when its header is missing or of a purpose
    // no file of the delivery products has ("Unknown format: " is shown then).
    bool LoadFromStream(QIODevice &stream);
    bool LoadFromBytes(const QByteArray &bytes);

    const TExchangeFileView &View() const { return fView; }

    QLineEdit *edPurpose = nullptr, *edVersion = nullptr, *edSpare = nullptr;
    QTreeWidget *lvExams = nullptr, *lvQuestions = nullptr, *lvItems = nullptr, *lvResponses = nullptr;
    QSplitter *splResponses = nullptr;
    QLabel *lblStopped = nullptr;

    void lvExamsSelectItem(QTreeWidgetItem *item);
    void lvQuestionsSelectItem(QTreeWidgetItem *item);
    void lvItemsSelectItem(QTreeWidgetItem *item);

private:
    void ShowExams();
    void ShowQuestions(int exam);

    TExchangeFileView fView;
    int fLastStyle = -1;
    int fExam = -1;
    int fQuestion = -1;
};
