#pragma once
// The options of the bank overview: which layout it uses, which statistic colours its cells, whether the
// template filters the questions and whether only the selected ones are shown. Shown on its own as a dialog, or
// embedded in a page of another window that listens to its changes.
#include "data/Defaults.h"
#include "shell/BaseDialogForm.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TfraButtons;

class TfrmBankOverviewOptions : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmBankOverviewOptions(QWidget *owner = nullptr);

    // Read from the layout buttons.
    bool UseObjectives() const;
    bool UseCategories() const;
    bool UseTemplate() const { return FUseTemplate; }
    void SetUseTemplate(bool value);
    bool DisplaySelected() const { return FDisplaySelected; }
    void SetDisplaySelected(bool value);
    TOverviewCellValue CellValue() const { return FCellValue; }
    void SetCellValue(TOverviewCellValue value);
    bool EnableObjectives() const { return FEnableObjectives; }
    void SetEnableObjectives(bool value);
    bool EnableSelection() const { return FEnableSelection; }
    void SetEnableSelection(bool value);
    bool FilteringVisible() const;
    void SetFilteringVisible(bool value);
    // Raised with the form after every change the user makes.
    std::function<void(QObject *sender)> OnOptionsChanged;

    // Writes the five options into the settings and saves the user-and-bank settings.
    void StoreSettings();
    // Fills the page without a border; the OK / Cancel / Help row is hidden.
    void Embed(QWidget *parent) override;
    // Puts the controls in line with the options.
    void SetControls();

    QGroupBox *gbMode = nullptr, *gbPresentation = nullptr, *gbFiltering = nullptr, *gbDisplaySelected = nullptr;
    QRadioButton *rbObjectives = nullptr, *rbCategories = nullptr, *rbSubtests = nullptr;
    QRadioButton *rbDisplaySelected = nullptr, *rbDisplayAll = nullptr;
    QPushButton *btnSubtests = nullptr, *btnColors = nullptr;
    QLabel *lblCellColour = nullptr;
    QComboBox *cbxCellColour = nullptr;
    QCheckBox *cbUseTemplate = nullptr;
    TfraButtons *fraButtons1 = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void OptionsChange();
    void ConfigureCellColours();
    void ConfigureSubtests();

    bool FUseObjectives = false;
    bool FUseCategories = false;
    bool FUseTemplate = false;
    bool FDisplaySelected = false;
    TOverviewCellValue FCellValue = ocvFacility;
    bool FEnableObjectives = false;
    bool FEnableSelection = false;
    bool FLock = false;
};
