/*
 * Builds the find and the find-and-replace dialog and carries its settings between Defaults and
 * the controls. Defaults->FindReplaceOptions packs them into one integer: bit 1 is replace mode,
 * and each check box has the bit numbered by its Tag property. FormShow unpacks it, UpdateEnabled
 * decides which boxes apply and whether OK may be pressed, and btnOKClick packs it again and
 * closes with mrOK. No search runs here; the accepted settings are left in Defaults.
 */
#include "bankui/ReplaceText.h"

#include "bankui/DialogButtons.h"
#include "data/Defaults.h"
#include "shell/FormBuilder.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace
{

QString LabelOr(const QString &label, const char *fallback)
{
    return label.isEmpty() ? QString::fromLatin1(fallback) : label;
}

} // namespace

TfrmReplaceText::TfrmReplaceText(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmReplaceText"));
    setMinimumSize(750, 440);
    auto *layout = new QVBoxLayout(this);

    grpFind = build.Group(QStringLiteral("grpFind"), QStringLiteral("Find"));
    auto *findLayout = new QVBoxLayout(grpFind);
    edFind = TFormBuilder(grpFind).Edit(QStringLiteral("edFind"));
    findLayout->addWidget(edFind);
    layout->addWidget(grpFind);

    grpReplace = build.Group(QStringLiteral("grpReplace"), QStringLiteral("Replace With"));
    auto *replaceLayout = new QVBoxLayout(grpReplace);
    edReplace = TFormBuilder(grpReplace).Edit(QStringLiteral("edReplace"));
    replaceLayout->addWidget(edReplace);
    layout->addWidget(grpReplace);

    auto *middle = new QHBoxLayout;
    grpOptions = build.Group(QStringLiteral("grpOptions"), QStringLiteral("Options"));
    auto *optionsLayout = new QVBoxLayout(grpOptions);
    grpFields = build.Group(QStringLiteral("grpFields"), QStringLiteral("Search Fields"));
    auto *fieldsLayout = new QGridLayout(grpFields);
    middle->addWidget(grpOptions);
    middle->addWidget(grpFields, 1);
    layout->addLayout(middle, 1);

    // FormShow, UpdateEnabled and btnOKClick loop over fBoxes, so a box made without this helper
    // would be neither loaded nor saved. The clicked signal comes from the user and not from
    // setChecked, so loading the boxes does not trigger updates.
    const auto box = [this](QGroupBox *group, const char *name, int tag, const QString &caption) {
        QCheckBox *b = TFormBuilder(group).Check(QString::fromLatin1(name), caption);
        // The tag is a bit number: 10 stands for 1 << 10, or 1024. Tags must be unique, must not
        // be 1, which holds the mode, and must stay stable for stored options to keep their
        // meaning.
        b->setProperty("Tag", tag);
        connect(b, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
        fBoxes << b;
        return b;
    };
    cbCurrentSelection = box(grpOptions, "cbCurrentSelection", 2, QStringLiteral("&Current Selection Only"));
    cbWholeWords = box(grpOptions, "cbWholeWords", 3, QStringLiteral("&Whole Words Only"));
    cbMatchCase = box(grpOptions, "cbMatchCase", 4, QStringLiteral("&Match Case"));
    cbAppendSelection = box(grpOptions, "cbAppendSelection", 5, QStringLiteral("Append to Current Selection"));
    for (QCheckBox *b : {cbCurrentSelection, cbWholeWords, cbMatchCase, cbAppendSelection})
        optionsLayout->addWidget(b);
    optionsLayout->addStretch(1);

    // Boxes made with an empty caption get it in FormShow, from the labels in Defaults.
    cbQuestionText = box(grpFields, "cbQuestionText", 10, QString());
    cbItemText = box(grpFields, "cbItemText", 11, QString());
    cbOptionsText = box(grpFields, "cbOptionsText", 12, QString());
    cbResponseText = box(grpFields, "cbResponseText", 13, QStringLiteral("Response Text"));
    cbFeedback = box(grpFields, "cbFeedback", 14, QStringLiteral("Feedback"));
    cbKeywords = box(grpFields, "cbKeywords", 15, QStringLiteral("Keywords"));
    cbTitle = box(grpFields, "cbTitle", 16, QStringLiteral("Title"));
    cbCourse = box(grpFields, "cbCourse", 17, QString());
    cbSkill = box(grpFields, "cbSkill", 18, QString());
    cbSubject = box(grpFields, "cbSubject", 19, QString());
    cbObjective = box(grpFields, "cbObjective", 20, QString());
    cbComments = box(grpFields, "cbComments", 21, QStringLiteral("Comments"));
    cbSynopsis = box(grpFields, "cbSynopsis", 22, QString());
    cbCrossRef = box(grpFields, "cbCrossRef", 23, QString());
    cbDomain = box(grpFields, "cbDomain", 24, QStringLiteral("Domain"));
    // The order here is the order on screen, filled downwards: index 7 ends the first column,
    // index 8 (cbSkill) starts the second, and index 14 lands in row 6 of it.
    QCheckBox *const fields[] = {cbQuestionText, cbItemText, cbOptionsText, cbResponseText, cbFeedback,
                                 cbKeywords,     cbTitle,    cbCourse,      cbSkill,        cbSubject,
                                 cbObjective,    cbComments, cbSynopsis,    cbCrossRef,     cbDomain};
    // Two columns of eight rows.
    for (int i = 0; i < int(std::size(fields)); ++i)
        fieldsLayout->addWidget(fields[i], i % 8, i / 8);
    fieldsLayout->setAlignment(Qt::AlignTop);

    AddDialogButtons(layout, this, btnOK, btnCancel, &btnHelp);
    connect(edFind, &QLineEdit::textChanged, this, [this] { UpdateEnabled(); });
    connect(edReplace, &QLineEdit::textChanged, this, [this] { UpdateEnabled(); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmReplaceText::btnOKClick);
    btnOK->installEventFilter(this);
}

void TfrmReplaceText::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Reloading then would throw away what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

void TfrmReplaceText::FormShow()
{
    const TDefaults &d = *Defaults;
    // Set before the texts, whose change signals run UpdateEnabled, which reads it. Options of
    // 1030 (1024 + 4 + 2) mean replace mode, current selection only and question text.
    fReplaceMode = (d.FindReplaceOptions >> 1) & 1;
    setWindowTitle(fReplaceMode ? QStringLiteral("Find and Replace Text") : QStringLiteral("Find Text"));
    btnOK->setText(fReplaceMode ? QStringLiteral("&Replace All") : QStringLiteral("&Find All"));
    grpReplace->setVisible(fReplaceMode);
    edFind->setText(d.FindText);
    edReplace->setText(d.ReplaceText);
    const QString q = LabelOr(d.QuestionLabel, "Question");
    cbQuestionText->setText(q + QStringLiteral(" Text"));
    cbItemText->setText(LabelOr(d.ItemLabel, "Item") + QStringLiteral(" Text"));
    cbOptionsText->setText(LabelOr(d.OptionLabel, "Option") + QStringLiteral(" Text"));
    cbCourse->setText(LabelOr(d.CourseLabel, "Course"));
    cbSkill->setText(LabelOr(d.SkillLabel, "Skill"));
    cbSubject->setText(LabelOr(d.SubjectLabel, "Subject"));
    cbObjective->setText(LabelOr(d.ObjectiveLabel, "Objective"));
    cbSynopsis->setText(LabelOr(d.SynopsisLabel, "Synopsis"));
    cbCrossRef->setText(LabelOr(d.CrossRefLabel, "Cross Reference"));
    for (QCheckBox *b : fBoxes)
        b->setChecked((d.FindReplaceOptions >> b->property("Tag").toInt()) & 1);
    // Needed after the loop because setChecked does not emit clicked; the runs started by the text
    // changes above still saw the old ticks.
    UpdateEnabled();
    edFind->setFocus();
}

// With the objectives table in use, finding enables Domain and the four objective boxes, and
// replacing disables all five. Without the table Domain is disabled and the four stay enabled in
// both modes.
void TfrmReplaceText::UpdateEnabled()
{
    const bool tree = Defaults->ObjectivesTable;
    cbDomain->setEnabled(tree && !fReplaceMode);
    // In replace mode the objective texts are names of the shared tree while it is in use, not the question's.
    for (QCheckBox *b : {cbCourse, cbSkill, cbSubject, cbObjective})
        b->setEnabled(!fReplaceMode || !tree);
    // A ticked box that is disabled does not count, nor do those in the options group, so Match
    // Case alone cannot enable OK.
    bool field = false;
    for (QCheckBox *b : fBoxes)
        if (b->parentWidget() == grpFields && b->isEnabled() && b->isChecked())
            field = true;
    btnOK->setEnabled(!edFind->text().isEmpty() && field);
}

// Rechecks as OK receives the focus, then passes the event on so that the button still handles it.
bool TfrmReplaceText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == btnOK && event->type() == QEvent::FocusIn)
        UpdateEnabled();
    return TfrmBaseDialog::eventFilter(watched, event);
}

void TfrmReplaceText::btnOKClick()
{
    // Checked once more before anything is written; without text to find and a usable field, the
    // dialog stays open and Defaults is unchanged.
    UpdateEnabled();
    if (!btnOK->isEnabled())
        return;
    TDefaults &d = *Defaults;
    d.FindText = edFind->text();
    d.ReplaceText = edReplace->text();
    int options = fReplaceMode ? (1 << 1) : 0;
    // A disabled box loses its bit even when ticked, so it is clear the next time the dialog is
    // shown. Replace mode with Match Case (4) and Title (16) gives 2 + 16 + 65536 = 65554.
    for (QCheckBox *b : fBoxes)
        if (b->isEnabled() && b->isChecked())
            options |= 1 << b->property("Tag").toInt();
    d.FindReplaceOptions = options;
    // Comes last, so that the new settings are in place by the time the dialog reports mrOK.
    done(mrOK);
}
