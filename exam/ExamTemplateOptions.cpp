/*
 * Edits the template choices on a dialog page that can also be embedded in another window. The F
 * fields hold the working state: the constructor fills them from Defaults, and StoreSettings
 * writes them back. ShowSettings copies the fields to the controls and ControlsChanged copies the
 * controls to the fields, then calls ShowSettings so that enabled states and captions follow.
 * IsValid reads the controls before it judges them, so it also brings the fields up to date ahead
 * of StoreSettings.
 */
#include "exam/ExamTemplateOptions.h"

#include "data/Defaults.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmExamTemplateOptions::TfrmExamTemplateOptions(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmExamTemplateOptions"));
    setWindowTitle(QStringLiteral("Template Options"));
    const TDefaults &d = *Defaults;
    FEnableObjectives = d.ObjectivesTable;
    // A stored objectives choice counts only while the objectives table is enabled; otherwise the
    // page starts with categories. FUseCategories is kept as the exact opposite of FUseObjectives.
    FUseObjectives = FEnableObjectives && d.TemplateObjectives;
    FUseCategories = !FUseObjectives;
    FRandomQuestions = d.TemplateRandomQuestions;
    FRecursiveGroups = d.TemplateRecursiveGroups;
    FUseTemplate = d.TemplateFiltered;
    FUseGrouping = d.TemplateGrouping;
    FDisplaySelected = d.TemplateDisplaySelected;

    const QString q = d.QuestionLabel;
    const QString qs = Pluralise(q);
    auto *layout = new QVBoxLayout(this);
    gbFiltering = build.Group("gbFiltering", QStringLiteral("Filtering"));
    auto *filtering = new QVBoxLayout(gbFiltering);
    cbUseTemplate = TFormBuilder(gbFiltering).Check("cbUseTemplate", QStringLiteral("Use Template"));
    filtering->addWidget(cbUseTemplate);
    layout->addWidget(gbFiltering);

    gbGrouping = build.Group("gbGrouping", q + QStringLiteral(" Grouping"));
    auto *grouping = new QVBoxLayout(gbGrouping);
    cbUseGrouping =
        TFormBuilder(gbGrouping).Check("cbUseGrouping", QStringLiteral("Use ") + q + QStringLiteral(" Grouping Grid"));
    rbCategories = TFormBuilder(gbGrouping).Radio("rbCategories", Pluralise(d.CategoryLabel));
    rbObjectives = TFormBuilder(gbGrouping).Radio("rbObjectives", Pluralise(d.CourseObjectiveLabel()));
    lblObjectivesNote =
        TFormBuilder(gbGrouping)
            .Label("lblObjectivesNote", QStringLiteral(" 'Use Course Objectives Table' must be enabled and set up"));
    rbMinMax = TFormBuilder(gbGrouping).Radio("rbMinMax", QStringLiteral("Select Minimum and Maximum number of ") + qs);
    rbPercentage = TFormBuilder(gbGrouping).Radio("rbPercentage", QStringLiteral("Select Percentage of ") + qs);
    lblRandomQuestions =
        TFormBuilder(gbGrouping)
            .Label("lblRandomQuestions", QStringLiteral("Number of ") + qs + QStringLiteral(" required:"));
    edtRandomQuestions = TFormBuilder(gbGrouping).Edit("edtRandomQuestions");
    // The pattern also matches an empty text. QLineEdit emits editingFinished only for acceptable
    // input, so a pattern that demanded a digit would leave an emptied field unnoticed by
    // ControlsChanged.
    edtRandomQuestions->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtRandomQuestions));
    edtRandomQuestions->setMaximumWidth(80);
    lblRandomQuestions->setBuddy(edtRandomQuestions);
    grouping->addWidget(cbUseGrouping);
    auto *kind = new QHBoxLayout;
    kind->addWidget(rbCategories);
    kind->addWidget(rbObjectives);
    kind->addStretch(1);
    grouping->addLayout(kind);
    grouping->addWidget(lblObjectivesNote);
    // The two pairs of choices are separate groups of buttons.
    auto *mode = new QWidget(gbGrouping);
    auto *modeLayout = new QVBoxLayout(mode);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    // Radio buttons exclude the others under the same parent. Left directly in gbGrouping,
    // choosing a percentage would uncheck the category or objective choice.
    rbMinMax->setParent(mode);
    rbPercentage->setParent(mode);
    modeLayout->addWidget(rbMinMax);
    modeLayout->addWidget(rbPercentage);
    auto *number = new QHBoxLayout;
    number->addSpacing(20);
    lblRandomQuestions->setParent(mode);
    edtRandomQuestions->setParent(mode);
    number->addWidget(lblRandomQuestions);
    number->addWidget(edtRandomQuestions);
    number->addStretch(1);
    modeLayout->addLayout(number);
    grouping->addWidget(mode);
    gbCountMethod = TFormBuilder(gbGrouping).Group("gbCountMethod", q + QStringLiteral(" Count Method"));
    auto *count = new QVBoxLayout(gbCountMethod);
    // These two captions stay empty here because they name categories or objectives, depending on
    // the current choice; ShowSettings sets them.
    rbOnlyCount = TFormBuilder(gbCountMethod).Radio("rbOnlyCount", QString());
    rbRecursive = TFormBuilder(gbCountMethod).Radio("rbRecursive", QString());
    count->addWidget(rbOnlyCount);
    count->addWidget(rbRecursive);
    grouping->addWidget(gbCountMethod);
    layout->addWidget(gbGrouping);

    gbDisplaySelected = build.Group("gbDisplaySelected", QStringLiteral("Display Selected ") + qs);
    auto *display = new QVBoxLayout(gbDisplaySelected);
    rbDisplayAll = TFormBuilder(gbDisplaySelected).Radio("rbDisplayAll", QStringLiteral("Display all found ") + qs);
    rbDisplaySelected =
        TFormBuilder(gbDisplaySelected).Radio("rbDisplaySelected", QStringLiteral("Display only selected ") + qs);
    display->addWidget(rbDisplayAll);
    display->addWidget(rbDisplaySelected);
    layout->addWidget(gbDisplaySelected, 1);

    fraButtons = TFormBuilder::Named(new TfraButtons(this), "fraButtons");
    layout->addWidget(fraButtons);

    // The clicked signal comes from the user and not from setChecked, so the updates in
    // ShowSettings do not come back through these connections.
    for (QCheckBox *box : {cbUseTemplate, cbUseGrouping})
        connect(box, &QCheckBox::clicked, this, [this] { ControlsChanged(); });
    for (QRadioButton *button : {rbCategories, rbObjectives, rbMinMax, rbPercentage, rbOnlyCount, rbRecursive,
                                 rbDisplaySelected, rbDisplayAll})
        connect(button, &QRadioButton::clicked, this, [this] { ControlsChanged(); });
    connect(edtRandomQuestions, &QLineEdit::editingFinished, this, [this] { ControlsChanged(); });
    ShowSettings();
}

// Brings every control in line with the fields. The previous lock value is restored at the end
// rather than cleared, so a call made under a lock leaves that lock in place. The lock matters
// because disabling the number field while it has the focus can end its editing and so call
// ControlsChanged halfway through.
void TfrmExamTemplateOptions::ShowSettings()
{
    const bool wasLocked = FLock;
    FLock = true;
    const TDefaults &d = *Defaults;
    cbUseTemplate->setChecked(FUseTemplate);
    cbUseGrouping->setChecked(FUseGrouping);
    rbObjectives->setEnabled(FUseGrouping && FEnableObjectives);
    rbCategories->setEnabled(FUseGrouping);
    if (FUseObjectives && FEnableObjectives)
        rbObjectives->setChecked(true);
    else
        rbCategories->setChecked(true);
    rbMinMax->setEnabled(FUseGrouping);
    rbPercentage->setEnabled(FUseGrouping);
    // The mode has no field of its own: a number above 0 means percentage. The button is tested as
    // well, because a user who has just chosen percentage still has the number 0 and would
    // otherwise be thrown back to minimum and maximum.
    if (rbPercentage->isChecked() || FRandomQuestions > 0)
        rbPercentage->setChecked(true);
    else
        rbMinMax->setChecked(true);
    edtRandomQuestions->setText(QString::number(FRandomQuestions));
    // Read only after the mode buttons are settled above, since the number can be edited only with
    // grouping on and percentage chosen.
    const bool number = FUseGrouping && rbPercentage->isChecked();
    edtRandomQuestions->setEnabled(number);
    lblRandomQuestions->setEnabled(number);
    rbOnlyCount->setEnabled(FUseGrouping);
    rbRecursive->setEnabled(FUseGrouping);
    (FRecursiveGroups ? rbRecursive : rbOnlyCount)->setChecked(true);
    const QString qs = Pluralise(d.QuestionLabel);
    const QString gs = Pluralise(FUseObjectives ? d.CourseObjectiveLabel() : d.CategoryLabel);
    rbOnlyCount->setText(QStringLiteral("Only count ") + qs + QStringLiteral(" in specified ") + gs);
    rbRecursive->setText(QStringLiteral("Count ") + qs + QStringLiteral(" in specified ") + gs +
                         QStringLiteral(" and child ") + gs);
    (FDisplaySelected ? rbDisplaySelected : rbDisplayAll)->setChecked(true);
    FLock = wasLocked;
}

// Takes over what the user set, refreshes the page and then notifies. OnOptionsChanged runs last,
// so its receiver finds fields and controls in agreement; it is called even when no value changed.
void TfrmExamTemplateOptions::ControlsChanged()
{
    if (FLock)
        return;
    FUseTemplate = cbUseTemplate->isChecked();
    FUseGrouping = cbUseGrouping->isChecked();
    FUseObjectives = rbObjectives->isChecked() && FEnableObjectives;
    FUseCategories = !FUseObjectives;
    if (rbPercentage->isChecked()) {
        int value = 0;
        // When the text does not convert, the earlier number stays and ShowSettings puts it back:
        // with 50 in the field's place in memory, a failed entry shows 50 again.
        if (TryStrToInt(edtRandomQuestions->text().trimmed(), value))
            FRandomQuestions = value;
    } else {
        // Zero is what marks the minimum and maximum mode. If 50 were kept here, ShowSettings
        // would see a number above 0 and check percentage again. The number is therefore lost on
        // switching modes.
        FRandomQuestions = 0;
    }
    FRecursiveGroups = rbRecursive->isChecked();
    FDisplaySelected = rbDisplaySelected->isChecked();
    ShowSettings();
    if (OnOptionsChanged)
        OnOptionsChanged(this);
}

// Reads the controls first, so a number still being typed is counted; this also calls
// OnOptionsChanged. With grouping on and percentage chosen, 0 fails and 40 passes. Without verbose
// the result is returned silently and the focus stays where it is.
bool TfrmExamTemplateOptions::IsValid(bool verbose)
{
    ControlsChanged();
    // Without grouping the percentage buttons are disabled, so they cannot hold the user on this page.
    if (!(FUseGrouping && rbPercentage->isChecked() && FRandomQuestions == 0))
        return true;
    if (verbose) {
        MessageDlg(QStringLiteral("You must provide ") + lblRandomQuestions->text(), mtWarning, 0, mbOK);
        edtRandomQuestions->setFocus();
    }
    return false;
}

// Writes the fields as they stand, without reading the controls or checking them, so IsValid needs
// to have succeeded first. FUseCategories is not written, as it follows from FUseObjectives.
void TfrmExamTemplateOptions::StoreSettings()
{
    TDefaults &d = *Defaults;
    d.TemplateFiltered = FUseTemplate;
    d.TemplateGrouping = FUseGrouping;
    d.TemplateObjectives = FUseObjectives;
    d.TemplateRandomQuestions = FRandomQuestions;
    d.TemplateRecursiveGroups = FRecursiveGroups;
    d.TemplateDisplaySelected = FDisplaySelected;
    d.SaveUserBankSettings();
}

// With the buttons hidden, the user cannot press OK on this page, so the embedding code has to
// call IsValid itself to get the check that done makes.
void TfrmExamTemplateOptions::Embed(QWidget *parent)
{
    fraButtons->hide();
    TfrmBaseDialog::Embed(parent);
}

void TfrmExamTemplateOptions::done(int result)
{
    // Returning without calling the base class keeps the dialog open with the number field
    // focused. Results other than mrOK skip the check, so an incomplete page can still be
    // cancelled.
    if (result == mrOK && !IsValid(true))
        return;
    TfrmBaseDialog::done(result);
}

void TfrmExamTemplateOptions::showEvent(QShowEvent *event)
{
    // Refreshes from the fields, not from stored settings, so unsaved choices survive hiding and
    // showing the page. Only the labels used in the count captions are read from Defaults again.
    ShowSettings();
    TfrmBaseDialog::showEvent(event);
}
