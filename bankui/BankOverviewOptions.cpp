/*
 * Lets the user choose how the bank overview is laid out and coloured, in a dialog of its own or
 * embedded in another window. The constructor copies the settings from Defaults into fields;
 * SetControls passes the fields to the controls, and OptionsChange reads the controls back and
 * reports through OnOptionsChanged. FLock keeps the two directions apart, so that a control set by
 * code is not taken for a choice of the user. The fields return to Defaults only through
 * StoreSettings.
 */
#include "bankui/BankOverviewOptions.h"

#include "shell/FormBuilder.h"
#include "shell/Options.h"
#include "shell/OvdButtons.h"
#include "util/StringUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmBankOverviewOptions::TfrmBankOverviewOptions(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmBankOverviewOptions"));
    setWindowTitle(QStringLiteral("Overview Options"));
    const TDefaults &d = *Defaults;
    FEnableObjectives = d.ObjectivesTable;
    // Objectives count only when their table is there, and categories only when objectives are not
    // in use. With both settings on and no table, the dialog opens on categories.
    FUseObjectives = FEnableObjectives && d.OverviewObjectives;
    FUseCategories = d.OverviewCategories && !FUseObjectives;
    FUseTemplate = d.OverviewFiltered;
    FDisplaySelected = d.OverviewDisplaySelected;
    FCellValue = d.OverviewCellValue;

    const QString categories = Pluralise(d.CategoryLabel);
    const QString questions = Pluralise(d.QuestionLabel);
    auto *layout = new QVBoxLayout(this);
    const TFormBuilder form(this);
    gbMode = form.Group(QStringLiteral("gbMode"), QStringLiteral("Overview Options"));
    auto *mode = new QVBoxLayout(gbMode);
    rbObjectives = TFormBuilder(gbMode).Radio(QStringLiteral("rbObjectives"),
                                              QStringLiteral("Show ") + Pluralise(d.CourseObjectiveLabel()) +
                                                  QStringLiteral(" along the top and ") + categories +
                                                  QStringLiteral(" down the left"));
    rbCategories = TFormBuilder(gbMode).Radio(QStringLiteral("rbCategories"),
                                              QStringLiteral("Show ") + categories + QStringLiteral(" along the top"));
    rbSubtests =
        TFormBuilder(gbMode).Radio(QStringLiteral("rbSubtests"), QStringLiteral("Show Sub-tests along the top"));
    btnSubtests = TFormBuilder(gbMode).Button(QStringLiteral("btnSubtests"), QStringLiteral("Configure Sub-tests"),
                                              TFormBuilder::adOnFocus);
    auto *subtests = new QHBoxLayout;
    subtests->addWidget(rbSubtests);
    subtests->addStretch(1);
    subtests->addWidget(btnSubtests);
    lblCellColour = TFormBuilder(gbMode).Label(QStringLiteral("lblCellColour"), QStringLiteral("Cell colour shows"));
    cbxCellColour = TFormBuilder(gbMode).Combo(QStringLiteral("cbxCellColour"));
    // The position in the list is cast to and from TOverviewCellValue, so the entries have to
    // stand in the order of the enumeration's values.
    for (TOverviewCellValue v : {ocvFacility, ocvPassMark, ocvEbel, ocvCCT, ocvDiscrimination})
        cbxCellColour->addItem(d.GetCellValueName(v));
    cbxCellColour->setCurrentIndex(int(FCellValue));
    lblCellColour->setBuddy(cbxCellColour);
    auto *colour = new QHBoxLayout;
    colour->addWidget(lblCellColour);
    colour->addWidget(cbxCellColour, 1);
    mode->addWidget(rbObjectives);
    mode->addWidget(rbCategories);
    mode->addLayout(subtests);
    mode->addLayout(colour);
    layout->addWidget(gbMode);

    gbPresentation = form.Group(QStringLiteral("gbPresentation"), QStringLiteral("Presentation"));
    auto *presentation = new QHBoxLayout(gbPresentation);
    btnColors =
        TFormBuilder(gbPresentation)
            .Button(QStringLiteral("btnColors"), QStringLiteral("Configure Cell Colours"), TFormBuilder::adOnFocus);
    presentation->addWidget(btnColors);
    presentation->addStretch(1);
    layout->addWidget(gbPresentation);

    gbFiltering = form.Group(QStringLiteral("gbFiltering"), QStringLiteral("Filtering"));
    auto *filtering = new QHBoxLayout(gbFiltering);
    cbUseTemplate = TFormBuilder(gbFiltering).Check(QStringLiteral("cbUseTemplate"), QStringLiteral("Use Template"));
    filtering->addWidget(cbUseTemplate);
    layout->addWidget(gbFiltering);

    gbDisplaySelected =
        form.Group(QStringLiteral("gbDisplaySelected"), QStringLiteral("Display Selected ") + questions);
    auto *display = new QVBoxLayout(gbDisplaySelected);
    rbDisplaySelected =
        TFormBuilder(gbDisplaySelected)
            .Radio(QStringLiteral("rbDisplaySelected"), QStringLiteral("Display only selected ") + questions);
    rbDisplayAll = TFormBuilder(gbDisplaySelected)
                       .Radio(QStringLiteral("rbDisplayAll"), QStringLiteral("Display all found ") + questions);
    display->addWidget(rbDisplaySelected);
    display->addWidget(rbDisplayAll);
    layout->addWidget(gbDisplaySelected);
    layout->addStretch(1);

    fraButtons1 = form.Make<TfraButtons>(QStringLiteral("fraButtons1"));
    layout->addWidget(fraButtons1);

    for (QRadioButton *b : {rbObjectives, rbCategories, rbSubtests, rbDisplaySelected, rbDisplayAll})
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            // Changing the mode toggles two buttons, one off and one on; acting only on the one
            // switched on reads the choice once. rbDisplaySelected also reports being switched
            // off.
            if (on || b == rbDisplaySelected)
                OptionsChange();
        });
    connect(cbUseTemplate, &QCheckBox::toggled, this, [this] { OptionsChange(); });
    connect(cbxCellColour, &QComboBox::currentIndexChanged, this, [this] { OptionsChange(); });
    connect(btnColors, &QPushButton::clicked, this, [this] { ConfigureCellColours(); });
    connect(btnSubtests, &QPushButton::clicked, this, [this] { ConfigureSubtests(); });
    // Checks a mode button for the first time; the lock inside keeps the handlers connected above
    // from answering.
    SetControls();
}

// Reads the button itself; StoreSettings writes the field that OptionsChange copied from it.
bool TfrmBankOverviewOptions::UseObjectives() const
{
    return rbObjectives->isChecked();
}

bool TfrmBankOverviewOptions::UseCategories() const
{
    return rbCategories->isChecked();
}

// As in the other setters that end in SetControls, the lock is held while the controls change, so
// a value set by code does not call OnOptionsChanged.
void TfrmBankOverviewOptions::SetUseTemplate(bool value)
{
    FUseTemplate = value;
    SetControls();
}

void TfrmBankOverviewOptions::SetDisplaySelected(bool value)
{
    FDisplaySelected = value;
    SetControls();
}

void TfrmBankOverviewOptions::SetCellValue(TOverviewCellValue value)
{
    FCellValue = value;
    SetControls();
}

void TfrmBankOverviewOptions::SetEnableObjectives(bool value)
{
    FEnableObjectives = value;
    SetControls();
}

void TfrmBankOverviewOptions::SetEnableSelection(bool value)
{
    FEnableSelection = value;
    SetControls();
}

bool TfrmBankOverviewOptions::FilteringVisible() const
{
    // isHidden tells whether the group itself was hidden; isVisible would also be false as long as
    // the dialog is not on screen.
    return !gbFiltering->isHidden();
}

void TfrmBankOverviewOptions::SetFilteringVisible(bool value)
{
    gbFiltering->setVisible(value);
}

void TfrmBankOverviewOptions::SetControls()
{
    // The former state is put back at the end, so a call made while the lock is held does not
    // release it early. Without the lock, the first control changed would run OptionsChange, which
    // would overwrite the remaining fields with what their controls still show.
    const bool wasLocked = FLock;
    FLock = true;
    rbDisplaySelected->setEnabled(FEnableSelection);
    rbDisplayAll->setEnabled(FEnableSelection);
    rbObjectives->setEnabled(FEnableObjectives);
    // The fields choose the mode only while no button is checked; later calls leave the user's
    // choice alone, even when objectives are disabled afterwards.
    if (!rbObjectives->isChecked() && !rbCategories->isChecked() && !rbSubtests->isChecked()) {
        if (FUseObjectives && FEnableObjectives)
            rbObjectives->setChecked(true);
        else if (FUseCategories)
            rbCategories->setChecked(true);
        else
            rbSubtests->setChecked(true);
    }
    cbUseTemplate->setChecked(FUseTemplate);
    rbDisplaySelected->setChecked(FDisplaySelected);
    rbDisplayAll->setChecked(!FDisplaySelected);
    cbxCellColour->setCurrentIndex(int(FCellValue));
    FLock = wasLocked;
}

void TfrmBankOverviewOptions::OptionsChange()
{
    if (FLock)
        return;
    FUseObjectives = UseObjectives();
    FUseCategories = UseCategories();
    FUseTemplate = cbUseTemplate->isChecked();
    FDisplaySelected = rbDisplaySelected->isChecked();
    // An empty selection has index -1 and is taken as the first entry.
    FCellValue = TOverviewCellValue(std::max(0, cbxCellColour->currentIndex()));
    // Runs before the callback, so its receiver finds fields and controls in agreement.
    SetControls();
    if (OnOptionsChanged)
        OnOptionsChanged(this);
}

void TfrmBankOverviewOptions::StoreSettings()
{
    TDefaults &d = *Defaults;
    d.OverviewObjectives = FUseObjectives;
    d.OverviewCategories = FUseCategories;
    d.OverviewFiltered = FUseTemplate;
    d.OverviewCellValue = FCellValue;
    d.OverviewDisplaySelected = FDisplaySelected;
    d.SaveUserBankSettings();
}

void TfrmBankOverviewOptions::Embed(QWidget *parent)
{
    // Without the button row the user cannot reach the OK path of done from here, so choices stay
    // in the fields until StoreSettings is called.
    fraButtons1->hide();
    TfrmBaseDialog::Embed(parent);
}

void TfrmBankOverviewOptions::done(int result)
{
    // Stored before the base class closes the dialog, so Defaults is up to date by then. Any other
    // result writes nothing here.
    if (result == mrOK)
        StoreSettings();
    TfrmBaseDialog::done(result);
}

void TfrmBankOverviewOptions::showEvent(QShowEvent *event)
{
    SetControls();
    TfrmBaseDialog::showEvent(event);
}

void TfrmBankOverviewOptions::changeEvent(QEvent *event)
{
    // The event comes on gaining and on losing activation; only the gain matters, for example on
    // return from the options dialog. The fields are shown again, but Defaults is not read anew.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        SetControls();
    TfrmBaseDialog::changeEvent(event);
}

void TfrmBankOverviewOptions::ConfigureCellColours()
{
    // Defaults thus holds the current choices while the options dialog is open. They stay stored
    // whatever result either dialog ends with.
    StoreSettings();
    TfrmOptions options(this);
    options.SetActivePage(options.tbsStatistics);
    options.SetChangeTab(false);
    if (DialogService().ExecDialog(options) == mrOK)
        Defaults->SaveSettings();
}

// Unlike ConfigureCellColours, this does not store the overview choices first; they remain in the
// fields. Defaults is saved only when the options dialog ends with OK.
void TfrmBankOverviewOptions::ConfigureSubtests()
{
    TfrmOptions options(this);
    options.SetActivePage(options.tbsExport);
    options.SetChangeTab(false);
    options.SetConfigureSubtests(true);
    if (DialogService().ExecDialog(options) == mrOK)
        Defaults->SaveSettings();
}
