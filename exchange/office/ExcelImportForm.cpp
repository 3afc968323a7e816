/*
 * Lets the user pair the columns of a workbook's first sheet with question and item fields, then
 * runs the import with that pairing. The constructor builds the controls once; showEvent fits the
 * tabs and the answer field to the current bank, so file and bank have to be set before the dialog
 * is shown. LoadFieldNames gives the mapping combos one shared column list, which makes a combo's
 * index the one-based sheet column and 0 mean not imported. The item tabs share one page of
 * controls, whose values tbcItemChanging saves to fItemList and tbcItemChange loads back. OK turns
 * all this into a TExcelMapping.
 */
#include "exchange/office/ExcelImportForm.h"

#include "data/Defaults.h"
#include "exchange/ImportSupport.h"
#include "model/Bank.h"
#include "model/QuestionStyleFactory.h"
#include "richtext/THOSCETools.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "shell/QtPrompts.h"
#include "shell/UIHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace
{

// The values index pageOf in the constructor, so both must keep the same order.
enum TPage { pgQuestion, pgObjectives, pgScores, pgReview };

struct TFieldControl {
    const char *Name;
    TPage Page;
};

// In the order of TExcelField.
const TFieldControl kFields[efFieldCount] = {{"cbxQuestionNo", pgQuestion},
                                             {"cbxCategory", pgQuestion},
                                             {"cbxKeywords", pgQuestion},
                                             {"cbxQuestionText", pgQuestion},
                                             {"cbxStatus", pgQuestion},
                                             {"cbxCorrectAnswer", pgQuestion},
                                             {"cbxOmit", pgQuestion},
                                             {"cbxComments", pgQuestion},
                                             {"cbxDocuments", pgQuestion},
                                             {"cbxQuestionPositiveFeedback", pgQuestion},
                                             {"cbxQuestionNegativeFeedback", pgQuestion},
                                             {"cbxCourse", pgObjectives},
                                             {"cbxSkill", pgObjectives},
                                             {"cbxSubject", pgObjectives},
                                             {"cbxObjective", pgObjectives},
                                             {"cbxCrossRef", pgObjectives},
                                             {"cbxTitle", pgObjectives},
                                             {"cbxSynopsis", pgObjectives},
                                             {"cbxCorrectScore", pgScores},
                                             {"cbxIncorrectScore", pgScores},
                                             {"cbxVoidScore", pgScores},
                                             {"cbxEbelScore", pgScores},
                                             {"cbxPassMark", pgScores},
                                             {"cbxProofReadingQA", pgReview},
                                             {"cbxLegalQA", pgReview},
                                             {"cbxSyllabusQA", pgReview},
                                             {"cbxAccessNo", pgReview},
                                             {"cbxWriterCode", pgReview},
                                             {"cbxStage2Ref", pgReview}};

// A position here is also the position in an fItemList entry. Such an entry has a fifth string,
// the fixed answer, which comes from cbxMTFCorrect and so has no name in this array.
const char *const kItemFields[] = {"cbxItemText", "cbxItemPosFeedback", "cbxItemNegFeedback", "cbxMTFCorrectAnswer"};

// The caption each field's label shows, in the vocabulary of the settings, and whether it is shown.
QString FieldCaption(int field, bool &shown)
{
    // LoadFieldNames also searches the column names for the caption, so a changed label in the
    // settings changes which column is preselected.
    const TDefaults &d = *Defaults;
    const QString q = ImportQuestionLabel();
    shown = true;
    switch (field) {
    case efQuestionNo:
        return q + QStringLiteral(" Number");
    case efCategory:
        return d.CategoryLabel;
    case efKeywords:
        return QStringLiteral("Keywords");
    case efQuestionText:
        return q + QStringLiteral(" Text");
    case efStatus:
        return QStringLiteral("Status");
    case efCorrectAnswer:
        return d.CorrectLabel;
    case efOmit:
        return QStringLiteral("Omit");
    case efComments:
        return QStringLiteral("Comments");
    case efDocuments:
        return QStringLiteral("Documents");
    case efPosFeedback:
        shown = d.ShowFeedback;
        return d.PosFeedbackLabel;
    case efNegFeedback:
        shown = d.ShowFeedback;
        return d.NegFeedbacklabel;
    case efCourse:
        return d.CourseLabel;
    case efSkill:
        return d.SkillLabel;
    case efSubject:
        return d.SubjectLabel;
    case efObjective:
        return d.ObjectiveLabel;
    case efCrossRef:
        return QStringLiteral("Cross Reference");
    case efTitle:
        return QStringLiteral("Title");
    case efSynopsis:
        return d.SynopsisLabel;
    case efCorrectScore:
        return QStringLiteral("Correct Score");
    case efIncorrectScore:
        return QStringLiteral("Incorrect Score");
    case efVoidScore:
        return QStringLiteral("Void Score");
    case efEbelScore:
        return QStringLiteral("Ebel Score");
    case efPassMark:
        return d.PassMarkLabel;
    case efProofReadingQA:
        shown = d.ShowProofReadingQA;
        return d.ProofReadingQALabel;
    case efStructuralQA:
        shown = d.ShowStructuralQA;
        return d.StructuralQALabel;
    case efSyllabusQA:
        shown = d.ShowSyllabusQA;
        return d.SyllabusQALabel;
    case efAccessNo:
        shown = d.ShowAccessNo;
        return d.AccessNoLabel;
    case efWriterCode:
        shown = d.ShowWriterCode;
        return d.WriterCodeLabel;
    case efStage2Ref:
        shown = d.ShowStage2Ref;
        return d.Stage2RefLabel;
    default:
        return QString();
    }
}

// Keeps the keys the bank's item numbering can write an answer with (and backspace); the case follows it.
class TAnswerKeys : public QObject
{
public:
    // The edit is the parent as well as the watched object: it owns the filter, and eventFilter
    // reaches it through parent().
    TAnswerKeys(QLineEdit *edit, TNumberStyle style) : QObject(edit), fStyle(style)
    {
        edit->installEventFilter(this);
        // A letter names an item with one character, whereas numbers and Roman numerals may need
        // several, such as 12 or viii.
        if (style == nsLowerCase || style == nsUpperCase)
            edit->setMaxLength(1);
    }

protected:
    // Returning true swallows the key press, returning false leaves it to the line edit. Under
    // nsUpperCase a typed b becomes B, is inserted here and the original press is swallowed; a
    // typed B passes through, and a 7 is swallowed without effect.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys without text, such as the arrows, and those that delete, leave or confirm must get
        // through to the edit and the dialog.
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
            return false;
        const QChar c = text.at(0);
        bool accepted = false;
        QChar typed = c;
        switch (fStyle) {
        case nsNumeric:
            accepted = c.isDigit();
            break;
        case nsRoman:
            accepted = QStringLiteral("CDILMVX").contains(c.toUpper());
            typed = c.toLower();
            break;
        case nsLowerCase:
            // isLetter alone would admit accented and non-Latin letters; the limit of 128 leaves A
            // to Z in both cases.
            accepted = c.isLetter() && c.unicode() < 128;
            typed = c.toLower();
            break;
        case nsUpperCase:
            accepted = c.isLetter() && c.unicode() < 128;
            typed = c.toUpper();
            break;
        default:
            break;
        }
        if (accepted && typed != c)
            static_cast<QLineEdit *>(parent())->insert(typed);
        return !accepted || typed != c;
    }

private:
    TNumberStyle fStyle;
};

} // namespace

TfrmExcelImport::TfrmExcelImport(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmExcelImport"));
    setWindowTitle(QStringLiteral("Select Columns from Excel Workbook"));
    auto *box = new QVBoxLayout(this);
    auto *file = new QHBoxLayout;
    auto *fileLabel = build.Label(QString(), QStringLiteral("File Name"));
    edtFileName = build.Edit(QStringLiteral("edtFileName"));
    edtFileName->setReadOnly(true);
    fileLabel->setBuddy(edtFileName);
    file->addWidget(fileLabel);
    file->addWidget(edtFileName, 1);
    chkFirstRow = build.Check(QStringLiteral("chkFirstRow"), QStringLiteral("Field Names in First Row"));
    chkFirstRow->setChecked(true);
    // Unlike toggled, clicked stays silent when code sets the box, so only the user's own change
    // reloads the names.
    connect(chkFirstRow, &QCheckBox::clicked, this, [this] { LoadFieldNames(); });
    file->addWidget(chkFirstRow);
    box->addLayout(file);

    tbcItem = build.Make<QTabBar>(QStringLiteral("tbcItem"));
    tbcItem->setExpanding(false);
    box->addWidget(tbcItem);
    pages = build.Make<QStackedWidget>(QStringLiteral("pages"));
    box->addWidget(pages, 1);
    const auto page = [this](const char *name) {
        auto *w = TFormBuilder(pages).Make<QWidget>(QString::fromLatin1(name));
        new QFormLayout(w);
        pages->addWidget(w);
        return w;
    };
    fQuestionPage = page("tbsQuestion");
    fObjectivesPage = page("tbsObjectives");
    fScoresPage = page("tbsScores");
    fReviewPage = page("tbsReview");
    fItemPage = page("tbsItem");
    QWidget *pageOf[] = {fQuestionPage, fObjectivesPage, fScoresPage, fReviewPage};

    auto *styleBox =
        TFormBuilder(fQuestionPage).Group(QStringLiteral("gbQuestionStyle"), QStringLiteral("Question Style"));
    auto *styles = new QHBoxLayout(styleBox);
    rbSCA = TFormBuilder(styleBox).Radio(QStringLiteral("rbSCA"), QStringLiteral("Single Correct Answer"));
    rbMTF = TFormBuilder(styleBox).Radio(QStringLiteral("rbMTF"), QStringLiteral("Multiple True/False"));
    styles->addWidget(rbSCA);
    styles->addWidget(rbMTF);
    // The two buttons share a parent and so exclude each other: a switch either way toggles rbSCA,
    // and one connection covers both.
    connect(rbSCA, &QRadioButton::toggled, this, [this] { rbQuestionStyleChange(); });
    static_cast<QFormLayout *>(fQuestionPage->layout())->addRow(styleBox);
    for (int f = 0; f < efFieldCount; ++f) {
        bool shown = true;
        const QString caption = FieldCaption(f, shown);
        AddField(pageOf[kFields[f].Page], kFields[f].Name, caption, shown);
        if (f == efCorrectAnswer) {
            edtCorrect = TFormBuilder(fQuestionPage).Edit(QStringLiteral("edtCorrect"));
            edtCorrect->setMaximumWidth(80);
            lblCorrect =
                TFormBuilder(fQuestionPage).Label(QString(), QStringLiteral("Fixed ") + Defaults->CorrectLabel);
            lblCorrect->setBuddy(edtCorrect);
            static_cast<QFormLayout *>(fQuestionPage->layout())->addRow(lblCorrect, edtCorrect);
            connect(edtCorrect, &QLineEdit::editingFinished, this, [this] { edtCorrectExit(); });
        }
    }
    const QString item = Defaults->ItemLabel.isEmpty() ? QStringLiteral("Item") : Defaults->ItemLabel;
    AddField(fItemPage, kItemFields[0], item + QStringLiteral(" Text"));
    AddField(fItemPage, kItemFields[1], Defaults->PosFeedbackLabel, Defaults->ShowFeedback);
    AddField(fItemPage, kItemFields[2], Defaults->NegFeedbacklabel, Defaults->ShowFeedback);
    AddField(fItemPage, kItemFields[3], Defaults->CorrectLabel);
    cbxMTFCorrect = TFormBuilder(fItemPage).Combo(QStringLiteral("cbxMTFCorrect"));
    // These texts are stored in fItemList and read back by FixedTrueFalseAnswer, which compares
    // them exactly, so new wording has to be matched there.
    cbxMTFCorrect->addItems({QStringLiteral("Void"), QStringLiteral("False"), QStringLiteral("True")});
    lblMTFCorrect = TFormBuilder(fItemPage).Label(QString(), QStringLiteral("Fixed ") + Defaults->CorrectLabel);
    lblMTFCorrect->setBuddy(cbxMTFCorrect);
    static_cast<QFormLayout *>(fItemPage->layout())->addRow(lblMTFCorrect, cbxMTFCorrect);
    connect(Combo(QStringLiteral("cbxCorrectAnswer")), &QComboBox::currentIndexChanged, this,
            [this] { cbxCorrectAnswerChange(); });
    connect(Combo(QStringLiteral("cbxMTFCorrectAnswer")), &QComboBox::currentIndexChanged, this,
            [this] { cbxMTFCorrectAnswerChange(); });
    // The order is essential: tbcItemChanging saves the controls under the tab still held in
    // fCurrentTab, then tbcItemChange overwrites both fCurrentTab and the controls.
    connect(tbcItem, &QTabBar::currentChanged, this, [this](int tab) {
        tbcItemChanging();
        tbcItemChange(tab);
    });

    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
    // Drops the connections made to the button so far, so that fraButtonsbtnOKClick alone decides
    // whether OK closes the dialog.
    fraButtons->btnOK->disconnect();
    connect(fraButtons->btnOK, &QPushButton::clicked, this, [this] { fraButtonsbtnOKClick(); });
    resize(560, 520);
}

TfrmExcelImport::~TfrmExcelImport() = default;

// Adds a labelled combo row and registers it in fCombos and fLabels. A field with shown false is
// created and registered all the same, so LoadFieldNames and Mapping can look it up without a null
// test. The page must already have a form layout.
QComboBox *TfrmExcelImport::AddField(QWidget *page, const char *name, const QString &caption, bool shown)
{
    const TFormBuilder onPage(page);
    QComboBox *combo = onPage.Combo(QString::fromLatin1(name));
    combo->setMinimumWidth(260);
    QLabel *label = onPage.AddRow(static_cast<QFormLayout *>(page->layout()), caption, combo,
                                  QStringLiteral("lbl") + QString::fromLatin1(name).mid(3), TFormBuilder::bdControl);
    label->setVisible(shown);
    combo->setVisible(shown);
    fCombos.insert(combo->objectName(), combo);
    fLabels.insert(combo, label);
    return combo;
}

// Only notes the path; clearing fWorkbookRead makes the next LoadFieldNames, at the latest the one
// in showEvent, read the file.
void TfrmExcelImport::SetFileName(const QString &fileName)
{
    fFileName = fileName;
    fWorkbookRead = false;
    edtFileName->setText(fileName);
}

// The index of the first item tab, which depends on the fShowReview that showEvent sets. With the
// review tab, tab 5 is item index 5 - 4 = 1, the second item; without it, that item is tab 4.
int TfrmExcelImport::ItemTabOffset() const
{
    return fShowReview ? 4 : 3;
}

void TfrmExcelImport::showEvent(QShowEvent *event)
{
    const TDefaults &d = *Defaults;
    fShowReview = d.ShowWriterCode || d.ShowStage2Ref || d.ShowSyllabusQA || d.ShowAccessNo || d.ShowProofReadingQA ||
                  d.ShowStructuralQA;
    // Removing and adding tabs changes the current index, and each change would run the save and
    // load handlers on a half-built item list. The block lasts to the end of the method, so
    // fCurrentTab and the page are set by hand below.
    const QSignalBlocker block(tbcItem);
    while (tbcItem->count() > 0)
        tbcItem->removeTab(0);
    tbcItem->addTab(ImportQuestionLabel());
    tbcItem->addTab(QStringLiteral("Objectives"));
    tbcItem->addTab(QStringLiteral("Scores"));
    if (fShowReview)
        tbcItem->addTab(QStringLiteral("Review"));
    fItemList.clear();
    const QString item = d.ItemLabel.isEmpty() ? QStringLiteral("Item") : d.ItemLabel;
    const int items = fCurrentBank ? fCurrentBank->DefaultNoItems() : 4;
    const TNumberStyle numbering = fCurrentBank ? fCurrentBank->ItemNumbering() : nsUpperCase;
    for (int n = 1; n <= items; ++n) {
        const QString tab = item + QLatin1Char(' ') + NumberString(numbering, n);
        tbcItem->addTab(tab);
        // Each item starts with the column names it would ideally have, such as "Item A Text".
        // ColumnOf resolves them later, so a sheet with such headings is mapped even if the item
        // tabs are never opened, and a name the sheet lacks counts as not imported.
        fItemList.push_back({tab + QStringLiteral(" Text"), tab + QLatin1Char(' ') + d.PosFeedbackLabel,
                             tab + QLatin1Char(' ') + d.NegFeedbacklabel, tab + QStringLiteral(" Correct Answer"),
                             QStringLiteral("False")});
    }
    tbcItem->setCurrentIndex(0);
    fCurrentTab = 0;
    findChild<QGroupBox *>(QStringLiteral("gbQuestionStyle"))
        ->setTitle(ImportQuestionLabel() + QStringLiteral(" Style"));
    pages->setCurrentWidget(fQuestionPage);
    const bool mtf = fCurrentBank && QuestionStyleTraits(fCurrentBank->DefaultQnStyle()).MultipleResponse;
    (mtf ? rbMTF : rbSCA)->setChecked(true);
    // Called outright because toggled may not fire: on a first showing with a multiple true/false
    // bank, rbSCA is unchecked before and after.
    rbQuestionStyleChange();
    // The old filter belongs to the numbering of an earlier showing; left in place, it would go on
    // swallowing keys beside the new one.
    delete fAnswerKeys;
    fAnswerKeys = nullptr;
    // Restores the default limit of QLineEdit, since an earlier TAnswerKeys may have cut it to one
    // character.
    edtCorrect->setMaxLength(32767);
    if (numbering == nsNumeric || numbering == nsRoman || numbering == nsLowerCase || numbering == nsUpperCase) {
        fAnswerKeys = new TAnswerKeys(edtCorrect, numbering);
        edtCorrect->setText(NumberString(numbering, 1));
    }
    // Comes after the tabs are built, because it loads the current tab, and before the damage
    // check, because it fills fCells.
    LoadFieldNames();
    // Said once, when the workbook is opened: a damaged one reads only in part, and the rows beyond are not there.
    if (!fCells.Damage().isEmpty()) {
        TMessageRequest request;
        request.Text =
            QStringLiteral("The workbook \"%1\" is damaged: %2.\nOnly what could be read of it can be imported.")
                .arg(QFileInfo(fFileName).fileName(), fCells.Damage());
        request.Type = mtWarning;
        DialogService().MessageDlg(request);
    }
    TfrmBaseDialog::showEvent(event);
}

// Empties fCells first, so a failed read leaves no cells of an earlier workbook behind. After a
// failure fWorkbookRead stays false, and the next LoadFieldNames tries the file again.
bool TfrmExcelImport::ReadWorkbook()
{
    fCells = TSheetCells();
    fWorkbookRead = false;
    try {
        fCells = TSheetReader::ForFile(fFileName)->ReadFirstSheet(fFileName);
        fWorkbookRead = true;
    } catch (const std::exception &e) {
        // The message holds the whole reason: offering its details would only say it a second time.
        ShowErrorDialog(QStringLiteral("Error occurred while opening document \"%1\": %2")
                            .arg(QFileInfo(fFileName).fileName(), QString::fromUtf8(e.what())),
                        nullptr, 0);
    }
    return fWorkbookRead;
}

// Lists the columns afresh and replaces the choices in the field combos with defaults. The
// workbook is read only if that has not succeeded yet, so switching chkFirstRow works on the cells
// in memory. If reading fails, "(not imported)" is the only choice left.
void TfrmExcelImport::LoadFieldNames()
{
    fFields = {TExcelValueRules::NotImported()};
    if (fWorkbookRead || ReadWorkbook())
        fFields = TExcelValueRules::ColumnNames(fCells, chkFirstRow->isChecked());
    for (auto it = fCombos.cbegin(); it != fCombos.cend(); ++it) {
        QComboBox *combo = it.value();
        // Refilling would fire currentIndexChanged repeatedly; the handlers of the two answer
        // combos are called once at the end instead.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(fFields);
        combo->setMaxVisibleItems(std::max(int(fFields.size()), 1));
        // The first column whose name holds the field's caption.
        combo->setCurrentIndex(TExcelValueRules::DefaultColumn(fFields, fLabels.value(combo)->text()));
    }
    // The loop has also given the shared item combos a default by caption; with an item tab open,
    // this puts back the columns stored for that item.
    tbcItemChange(tbcItem->currentIndex());
    cbxCorrectAnswerChange();
    cbxMTFCorrectAnswerChange();
}

// Ignores case and starts at 1, so "(not imported)" and an unknown name both yield 0. Of several
// columns with the same name the first is taken.
int TfrmExcelImport::ColumnOf(const QString &name) const
{
    for (qsizetype i = 1; i < fFields.size(); ++i)
        if (fFields[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return 0;
}

// Shows the page of a tab and, for an item, loads its entry into the shared controls. The values
// of the tab being left are overwritten, so they must have been saved before.
void TfrmExcelImport::tbcItemChange(int tab)
{
    fCurrentTab = tab;
    const int item = tab - ItemTabOffset();
    if (tab < ItemTabOffset()) {
        QWidget *shown[] = {fQuestionPage, fObjectivesPage, fScoresPage, fReviewPage};
        pages->setCurrentWidget(tab >= 0 && tab < 4 ? shown[tab] : fQuestionPage);
        return;
    }
    pages->setCurrentWidget(fItemPage);
    if (item < 0 || item >= int(fItemList.size()))
        return;
    const QStringList &list = fItemList[size_t(item)];
    for (int i = 0; i < 4; ++i) {
        QComboBox *combo = Combo(QString::fromLatin1(kItemFields[i]));
        // For a single correct answer these controls are hidden and tbcItemChanging does not read
        // them, so they are not loaded either.
        if (i == 3 && !rbMTF->isChecked())
            continue;
        combo->setCurrentIndex(i < list.size() ? ColumnOf(list[i]) : 0);
    }
    if (rbMTF->isChecked() && list.size() >= 5)
        cbxMTFCorrect->setCurrentIndex(std::max(0, int(cbxMTFCorrect->findText(list[4]))));
}

// Writes the shared controls into the entry of fCurrentTab. On a tab before the items the index is
// negative and there is nothing to save.
void TfrmExcelImport::tbcItemChanging()
{
    const int item = fCurrentTab - ItemTabOffset();
    if (item < 0 || item >= int(fItemList.size()))
        return;
    QStringList &list = fItemList[size_t(item)];
    // Without this copy, clear would lose the answer strings that the single-answer branch puts
    // back.
    const QStringList before = list;
    list.clear();
    for (int i = 0; i < 3; ++i)
        list << Combo(QString::fromLatin1(kItemFields[i]))->currentText();
    if (rbMTF->isChecked())
        list << Combo(QString::fromLatin1(kItemFields[3]))->currentText() << cbxMTFCorrect->currentText();
    else
        // The answer mapping stays for a switch back to multiple true/false.
        list << before.mid(3);
}

// Swaps between one answer per question, on the question page, and one per item, on the item page.
// Only visibility changes, so the values survive a switch back.
void TfrmExcelImport::rbQuestionStyleChange()
{
    const bool sca = rbSCA->isChecked();
    QComboBox *answer = Combo(QStringLiteral("cbxCorrectAnswer"));
    answer->setVisible(sca);
    fLabels.value(answer)->setVisible(sca);
    edtCorrect->setVisible(sca);
    lblCorrect->setVisible(sca);
    QComboBox *itemAnswer = Combo(QStringLiteral("cbxMTFCorrectAnswer"));
    itemAnswer->setVisible(!sca);
    fLabels.value(itemAnswer)->setVisible(!sca);
    cbxMTFCorrect->setVisible(!sca);
    lblMTFCorrect->setVisible(!sca);
}

// A fixed answer applies only while no column is chosen. Index 0 is "(not imported)" and -1 an
// empty combo, so both enable it.
void TfrmExcelImport::cbxCorrectAnswerChange()
{
    const bool fixed = Combo(QStringLiteral("cbxCorrectAnswer"))->currentIndex() <= 0;
    edtCorrect->setEnabled(fixed);
    lblCorrect->setEnabled(fixed);
}

// Also keeps the state right when tabs change, because tbcItemChange sets this combo and its
// signal leads here.
void TfrmExcelImport::cbxMTFCorrectAnswerChange()
{
    const bool fixed = Combo(QStringLiteral("cbxMTFCorrectAnswer"))->currentIndex() <= 0;
    cbxMTFCorrect->setEnabled(fixed);
    lblMTFCorrect->setEnabled(fixed);
}

// Checks the fixed answer once editing ends. A disabled field is skipped, as the answer then comes
// from a column, and without a bank there is no numbering to check against. Retry goes back to the
// field with its text kept; any other reply empties it.
void TfrmExcelImport::edtCorrectExit()
{
    if (!fCurrentBank || !edtCorrect->isEnabled())
        return;
    QString why;
    // The item count is raised to at least 1, so a bank with no default items still accepts its
    // first item.
    if (TExcelValueRules::Answer(edtCorrect->text(), fCurrentBank->ItemNumbering(),
                                 std::max(fCurrentBank->DefaultNoItems(), 1), why))
        return;
    TMessageRequest request;
    request.Text = Defaults->CorrectLabel + QStringLiteral(" Invalid.");
    request.Type = mtError;
    request.Buttons = TMsgDlgButtons(mbRetry) | mbCancel;
    if (DialogService().MessageDlg(request) == mrRetry)
        edtCorrect->setFocus();
    else
        edtCorrect->clear();
}

// Collects the mapping from the field combos and the stored item entries. Choosing the third entry
// of a combo gives index 2 and so the sheet's second column.
TExcelMapping TfrmExcelImport::Mapping()
{
    // An item tab is otherwise saved only on leaving it, so without this call the latest choices
    // on the open tab would be missing.
    tbcItemChanging();
    TExcelMapping m;
    for (int f = 0; f < efFieldCount; ++f)
        m.Columns[size_t(f)] = std::max(0, int(Combo(QString::fromLatin1(kFields[f].Name))->currentIndex()));
    m.Style = rbMTF->isChecked() ? qsMultipleTF : qsSingleCA;
    m.NamesInFirstRow = chkFirstRow->isChecked();
    m.FixedAnswer = edtCorrect->text();
    for (const QStringList &list : fItemList) {
        TExcelItemMapping im;
        im.Text = list.size() > 0 ? ColumnOf(list[0]) : 0;
        im.Feedback = list.size() > 1 ? ColumnOf(list[1]) : 0;
        im.NegFeedback = list.size() > 2 ? ColumnOf(list[2]) : 0;
        // Stored answer strings may remain from an earlier switch of style; for a single correct
        // answer they stay out of the mapping.
        if (QuestionStyleTraits(m.Style).MultipleResponse) {
            im.Answer = list.size() > 3 ? ColumnOf(list[3]) : 0;
            // Void, False and True become -1, 0 and 1; a text that is none of them counts as 0.
            im.FixedAnswer = list.size() > 4 ? TExcelValueRules::FixedTrueFalseAnswer(list[4]).value_or(0) : 0;
        }
        m.Items.push_back(im);
    }
    return m;
}

// A problem in the mapping is shown and leaves the dialog open for correction. Once the import has
// started, the dialog closes with mrOK even if the run is cancelled or throws a standard
// exception, so the caller has to look at Stopped as well as the result.
void TfrmExcelImport::fraButtonsbtnOKClick()
{
    if (!fCurrentBank)
        return;
    const TExcelMapping mapping = Mapping();
    const QString problem = mapping.Problem(*fCurrentBank);
    if (!problem.isEmpty()) {
        TMessageRequest request;
        request.Text = problem;
        request.Type = mtError;
        DialogService().MessageDlg(request);
        return;
    }
    // Declared before run, which keeps a pointer to it, and therefore destroyed after it.
    TQtPrompts prompts(this);
    prompts.ToAllHelp = QStringLiteral("IMPORTEXCEL");
    TExcelImport run(*fCurrentBank, fCurrentCategory);
    run.Prompts = &prompts;
    {
        // The inner block ends the progress before the results are collected and the dialog
        // closes.
        TPromptProgress progress(prompts, QStringLiteral("Reading Questions."), 0, true);
        try {
            if (!run.Import(fCells, mapping, QDateTimeToDateTime(QFileInfo(fFileName).lastModified())) &&
                prompts.Cancelled())
                fStopped = QStringLiteral("The import was cancelled.");
        } catch (const std::exception &e) {
            // Kept for the caller rather than shown here; whatever run has recorded up to this
            // point is still passed on below.
            fStopped = QStringLiteral("The import stopped: ") + QString::fromUtf8(e.what());
        }
    }
    fImported = run.Imported();
    fProblems = run.Problems();
    done(mrOK);
}
