#pragma once
// The delivery layout of a question: whether its items stand below or to the right of the question picture, in
// how many columns, and whether the options of a single-correct-answer question are areas of the picture
// (hotspots). Nothing reaches the question before OK.
#include "shell/BaseDialogForm.h"

#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class TBaseQuestion;
class TQuestion;
class TfraButtons;

enum TItemLayout : int { ilBelow, ilRight };

class TfrmVarelLayout : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmVarelLayout(QWidget *owner = nullptr);

    int ItemColumns() const { return fItemColumns; }
    void SetItemColumns(int v) { fItemColumns = v; }
    TItemLayout ItemLayout() const { return fItemLayout; }
    void SetItemLayout(TItemLayout v) { fItemLayout = v; }
    bool ShowHotspots() const { return fShowHotspots; }
    void SetShowHotspots(bool v) { fShowHotspots = v; }
    bool ItemHotspots() const { return fItemHotspots; }
    void SetItemHotspots(bool v) { fItemHotspots = v; }
    TQuestion *Question() const { return fQuestion; }
    void SetQuestion(TQuestion *question) { fQuestion = question; }
    // The question picture in the temporary folder; Define may replace it.
    const QString &ImageFileName() const { return fImageFileName; }
    void SetImageFileName(const QString &v) { fImageFileName = v; }

    // The dialog's starting values from the question's text at the settings' language; scaHotspots is the
    // editor's hotspot box.
    void LoadFromQuestion(bool scaHotspots);
    // After OK: the values into that text. Gives the hotspot setting of a single-correct-answer text.
    bool StoreToQuestion();

    QWidget *pnlItems = nullptr;
    QLabel *lblItems = nullptr, *lblItemsBelow = nullptr, *lblItemsRight = nullptr, *lblDisplay = nullptr,
           *lblColumns = nullptr;
    QToolButton *btnItemsBelow = nullptr, *btnItemsRight = nullptr;
    QSpinBox *speColumns = nullptr;
    QWidget *pnlHotspots = nullptr;
    QLabel *lblHotspots = nullptr;
    QCheckBox *chkHotspots = nullptr;
    QPushButton *btnHotspots = nullptr;
    TfraButtons *fraButtons = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TBaseQuestion *Text() const;
    void speColumnsChange(int value);
    void chkHotspotsClick();

    int fItemColumns = 1;
    TItemLayout fItemLayout = ilBelow;
    bool fShowHotspots = false;
    bool fItemHotspots = false;
    TQuestion *fQuestion = nullptr;
    QString fImageFileName;
};
