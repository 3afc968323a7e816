#pragma once
// The borders of a station header, an item or a response: which sides are drawn, the line style and the line
// width. The caller sets the three values, shows the dialog and reads them back after OK.
#include "shell/BaseDialogForm.h"
#include "util/TLHVDefs.h"

class QAction;
class QButtonGroup;
class QToolButton;
class TfraButtons;

class TfrmQnBorder : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmQnBorder(QWidget *owner = nullptr);

    TBorder BorderStyle;
    TBorderLine BorderLine = blNone;
    TBorderLineWidth BorderWidth = blwNone;

    // The sides as shown and pressed now.
    TBorder Sides() const { return fSides; }
    void ToggleSide(TBorderStyle side);
    void SetSides(TBorder sides);

    QToolButton *SideButton(TBorderStyle side) const { return fSideButtons[side]; }
    QButtonGroup *grpWidth = nullptr;
    QButtonGroup *grpStyle = nullptr;
    QWidget *pnlPreview = nullptr;
    TfraButtons *fraButtons = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Refresh();

    TBorder fSides;
    QToolButton *fSideButtons[4] = {};
    QAction *fSideItems[4] = {};
    QAction *fWidthItems[4] = {};
    QAction *fStyleItems[3] = {};
};
