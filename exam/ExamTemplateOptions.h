#pragma once
// The options page of the template window: whether the template's filters are used, whether questions are
// chosen through the grouping grid (by categories or objectives, by minimum and maximum or by a percentage of a
// required number, counting child groups or not) and whether only the selected questions are displayed. Only
// shown embedded in the template window; its values live on in the user's bank settings.
#include "shell/BaseDialogForm.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TfraButtons;

class TfrmExamTemplateOptions : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmExamTemplateOptions(QWidget *owner = nullptr);

    bool UseTemplate() const { return FUseTemplate; }
    void SetUseTemplate(bool v) { FUseTemplate = v, ShowSettings(); }
    bool UseGrouping() const { return FUseGrouping; }
    void SetUseGrouping(bool v) { FUseGrouping = v, ShowSettings(); }
    bool UseCategories() const { return FUseCategories; }
    bool UseObjectives() const { return FUseObjectives; }
    void SetUseObjectives(bool v) { FUseObjectives = v, FUseCategories = !v, ShowSettings(); }
    bool EnableObjectives() const { return FEnableObjectives; }
    void SetEnableObjectives(bool v) { FEnableObjectives = v, ShowSettings(); }
    // The number of questions required; 0 is the minimum and maximum mode.
    int RandomQuestions() const { return FRandomQuestions; }
    void SetRandomQuestions(int v) { FRandomQuestions = v, ShowSettings(); }
    bool RecursiveGroups() const { return FRecursiveGroups; }
    void SetRecursiveGroups(bool v) { FRecursiveGroups = v, ShowSettings(); }
    bool DisplaySelected() const { return FDisplaySelected; }
    void SetDisplaySelected(bool v) { FDisplaySelected = v, ShowSettings(); }
    std::function<void(QObject *sender)> OnOptionsChanged;

    void ShowSettings();
    // Reads the controls back into the options.
    void ControlsChanged();
    // With messages, says what is missing and focuses it.
    bool IsValid(bool verbose);
    void StoreSettings();
    void Embed(QWidget *parent) override;

    QGroupBox *gbFiltering = nullptr, *gbGrouping = nullptr, *gbCountMethod = nullptr, *gbDisplaySelected = nullptr;
    QCheckBox *cbUseTemplate = nullptr, *cbUseGrouping = nullptr;
    QRadioButton *rbCategories = nullptr, *rbObjectives = nullptr, *rbMinMax = nullptr, *rbPercentage = nullptr;
    QRadioButton *rbOnlyCount = nullptr, *rbRecursive = nullptr, *rbDisplaySelected = nullptr, *rbDisplayAll = nullptr;
    QLabel *lblRandomQuestions = nullptr, *lblObjectivesNote = nullptr;
    QLineEdit *edtRandomQuestions = nullptr;
    TfraButtons *fraButtons = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FUseTemplate = false, FUseGrouping = false, FUseCategories = true, FUseObjectives = false;
    bool FEnableObjectives = false, FRecursiveGroups = false, FDisplaySelected = false;
    int FRandomQuestions = 0;
    // Set while the controls are being set, so their events write nothing back.
    bool FLock = false;
};
