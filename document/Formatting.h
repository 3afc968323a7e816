#pragma once
// Creates, edits and deletes the format styles that question reports print with. The dialog edits copies of the
// styles and hands them to the settings only on OK, which also saves them; Cancel leaves every style as it was.
#include "data/Format.h"
#include "shell/BaseDialogForm.h"

#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TfraButtons;

class TfrmFormatting : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmFormatting(QWidget *owner = nullptr);
    ~TfrmFormatting() override;

    // Whether this user may change the styles, which every user shares: anyone while log-on is not enforced,
    // otherwise authors and above.
    static bool MayEditStyles(bool forceLogon, int userLevel);

    const QString &SelectedFormat() const { return fSelectedFormat; }
    void SetSelectedFormat(const QString &name) { fSelectedFormat = name; }
    // The working copy of the selected entry, or none.
    TFormat *Format() const;

    QComboBox *cbxFormat;
    QPushButton *btnNew;
    QPushButton *btnDelete;
    QWidget *pnlFormat;
    QGroupBox *gbxMargins;
    QLineEdit *edtTop, *edtLeft, *edtBottom, *edtRight;
    QRadioButton *rbInch, *rbCm;
    QGroupBox *gbFonts;
    QLineEdit *edtFont, *edtTitleFont, *edLabelFont;
    QGroupBox *gbQuestions;
    QLineEdit *edtQuestionFont;
    QGroupBox *gbItems;
    QLineEdit *edtItemFont;
    QComboBox *cbxItemNumbering;
    QLineEdit *edtItemSeparator;
    QGroupBox *gbOptions;
    QLineEdit *edOptionFont;
    QComboBox *cmbOptionNumbering;
    QLineEdit *edOptionSeparator;
    QGroupBox *gbBlankLines;
    QSpinBox *speBlankParagraphs, *speBlankQuestions, *speBlankQnItems, *speBlankItems, *speBlankOptions,
        *speBlankDetails;
    QLabel *lblBlankQuestions, *lblBlankQnItems, *lblBlankItems;
    TfraButtons *fraButtons;

public slots:
    void FormShow();
    void cbxFormatChange();
    void cbxFormatEnter();
    void btnNewClick();
    void btnDeleteClick();
    void MarginsChanged();
    void UnitsChanged();
    void btnFontClick();
    void btnTitleFontClick();
    void btnLabelFontClick();
    void btnQuestionFontClick();
    void btnItemFontClick();
    void btnOptionFontClick();
    void btnQuestionParaClick();
    void btnItemParaClick();
    void btnOptionParaClick();
    void fraButtonsbtnOKClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildForm();
    TOvUnits CheckedUnits() const;
    void ShowFont(QLineEdit *box, const TFont &font);
    void SelectFont(QLineEdit *box, TFont TFormat::*font);
    void EditPara(const QString &label, TPara TFormat::*para);
    // The spin boxes, numbering lists and separators go into the working copy as soon as they change.
    void StoreDetails();
    void SelectEntry(int index);
    void ApplyToSettings();

    QString fSelectedFormat;
    std::vector<std::unique_ptr<TFormat>> fCopies; // one per entry of cbxFormat, in its order
    int FUnitsLock = 0;
    int FMarginsLock = 0;
    int fShowingLock = 0; // while the controls are filled from a copy
};
