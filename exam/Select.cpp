/*
 * Finds questions of a bank by number, category, keyword, lack of use, up to a few joined field
 * conditions, or a template, and lets the user choose among them in a preview. Searches travel
 * through Defaults: the search methods record what was entered there, presets are stored and
 * fetched there, and ApplySearch turns the record back into inputs. One list, fQuestions, is
 * refilled by each search and passed to the preview; fSearching keeps the dialog from closing
 * meanwhile. SelectBankQuestions runs the dialog and moves the chosen entries, fully read, into a
 * list for its caller.
 */
#include "exam/Select.h"

#include "bankui/BankOverview.h"
#include "bankui/CategoryChild.h"
#include "bankui/Columns.h"
#include "bankui/SettingsColumns.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "exam/ExamTemplate.h"
#include "exam/Preview.h"
#include "model/Bank.h"
#include "model/Category.h"
#include "model/Item.h"
#include "model/LoadLevels.h"
#include "model/QuestionStore.h"
#include "model/exam/Exam.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "shell/UIHelpers.h"
#include "util/ScopeGuard.h"
#include "util/SysUtils.h"
#include "util/TypedStringList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Without a main window the text is simply dropped.
void Status(const QString &text)
{
    if (MainFormIntf)
        MainFormIntf->SetStatus(text);
}

} // namespace

// Builds and connects the widgets only. Banks, labels and the last search come with the first
// showEvent, after the caller has set the public fields such as CurrentBank and BankTable.
TfrmSelect::TfrmSelect(QWidget *owner)
    : TfrmBaseDialog(owner), fQuestions(std::make_unique<TDisplayQuestionList>()),
      fBanks(std::make_unique<TStringListOf<TCustomBank>>(true))
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmSelect"));
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    auto *lblBanks = build.Label(QString(), QStringLiteral("Bank"));
    cbxBanks = build.Combo(QStringLiteral("cbxBanks"));
    auto *lblPresets = build.Label(QString(), QStringLiteral("Presets"));
    cmbPresets = build.Combo(QStringLiteral("cmbPresets"));
    cmbPresets->setEditable(true);
    cmbPresets->setInsertPolicy(QComboBox::NoInsert);
    btnSave = build.Button(QStringLiteral("btnSave"), QStringLiteral("Save"), TFormBuilder::adOnFocus);
    btnDelete = build.Button(QStringLiteral("btnDelete"), QStringLiteral("Delete"), TFormBuilder::adOnFocus);
    for (QPushButton *b : {btnSave, btnDelete})
        b->setAutoDefault(false);
    top->addWidget(lblBanks, 0, 0);
    top->addWidget(cbxBanks, 0, 1, 1, 3);
    top->addWidget(lblPresets, 1, 0);
    top->addWidget(cmbPresets, 1, 1);
    top->addWidget(btnSave, 1, 2);
    top->addWidget(btnDelete, 1, 3);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);

    pgcSearch = build.Make<QTabWidget>(QStringLiteral("pgcSearch"));
    tbsQuick = new QWidget;
    tbsQuick->setObjectName(QStringLiteral("tbsQuick"));
    auto *quick = new QVBoxLayout(tbsQuick);
    grpSelect = TFormBuilder(tbsQuick).Group(QStringLiteral("grpSelect"), QStringLiteral("Select Questions"));
    auto *g = new QGridLayout(grpSelect);
    rbNumber = TFormBuilder(grpSelect).Radio(QStringLiteral("rbNumber"), QStringLiteral("by &Number"));
    rbNumber->setChecked(true);
    edtNumber = TFormBuilder(grpSelect).Memo(QStringLiteral("edtNumber"));
    edtNumber->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtNumber->installEventFilter(this);
    rbCategory = TFormBuilder(grpSelect).Radio(QStringLiteral("rbCategory"), QStringLiteral("by &Category"));
    edtCategory = TFormBuilder(grpSelect).Edit(QStringLiteral("edtCategory"));
    edtCategory->setReadOnly(true);
    btnBrowse =
        TFormBuilder(grpSelect).Button(QStringLiteral("btnBrowse"), QStringLiteral("&Browse"), TFormBuilder::adOnFocus);
    btnBrowse->setAutoDefault(false);
    rbKeyword = TFormBuilder(grpSelect).Radio(QStringLiteral("rbKeyword"), QStringLiteral("by &Keyword"));
    cbxKeyword = TFormBuilder(grpSelect).Combo(QStringLiteral("cbxKeyword"));
    cbxKeyword->setEditable(true);
    rbNew = TFormBuilder(grpSelect).Radio(QStringLiteral("rbNew"), QStringLiteral("Ne&w"));
    g->addWidget(rbNumber, 0, 0, Qt::AlignTop);
    g->addWidget(edtNumber, 0, 1, 1, 2);
    g->addWidget(rbCategory, 1, 0);
    g->addWidget(edtCategory, 1, 1);
    g->addWidget(btnBrowse, 1, 2);
    g->addWidget(rbKeyword, 2, 0);
    g->addWidget(cbxKeyword, 2, 1, 1, 2);
    g->addWidget(rbNew, 3, 0);
    quick->addWidget(grpSelect);
    pgcSearch->addTab(tbsQuick, QStringLiteral("&Quick Search  "));

    tbsFull = new QWidget;
    tbsFull->setObjectName(QStringLiteral("tbsFull"));
    auto *full = new QGridLayout(tbsFull);
    lblSelect = TFormBuilder(tbsFull).Label(QStringLiteral("lblSelect"), QStringLiteral("Select All Questions"));
    lblWhere = TFormBuilder(tbsFull).Label(QStringLiteral("lblWhere"), QStringLiteral("where"));
    full->addWidget(lblSelect, 0, 0);
    full->addWidget(lblWhere, 0, 1);
    // The tag tells row and kind of box together: the first row has 1 for its field, 101 for its
    // comparison and 401 for its end value, the second row 2, 102 and 402.
    for (int n = 0; n < Rows; ++n) {
        const int tag = n + 1;
        auto make = [&](auto *w, const char *prefix, int base) {
            w->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(tag));
            w->setProperty("tag", base + tag);
            return w;
        };
        cbxField[n] = make(TFormBuilder(tbsFull).Combo(QString()), "cbxField", 0);
        cbxCompare[n] = make(TFormBuilder(tbsFull).Combo(QString()), "cbxCompare", 100);
        edtStart[n] = make(TFormBuilder(tbsFull).Edit(QString()), "edtStart", 200);
        lblAnd[n] = make(TFormBuilder(tbsFull).Label(QString(), QStringLiteral("&")), "lblAnd", 300);
        edtEnd[n] = make(TFormBuilder(tbsFull).Edit(QString()), "edtEnd", 400);
        full->addWidget(cbxField[n], n + 1, 0);
        full->addWidget(cbxCompare[n], n + 1, 1);
        // The start box spans columns 2 to 4 and so lies over the places of the ampersand and the
        // end box; ComparisonChanged narrows it when these are shown.
        full->addWidget(edtStart[n], n + 1, 2, 1, 3);
        full->addWidget(lblAnd[n], n + 1, 3);
        full->addWidget(edtEnd[n], n + 1, 4);
        // The last row has nothing to be joined to and gets no operator box, which is why the
        // other methods test cbxOperator[n] before using it.
        if (n < Rows - 1) {
            cbxOperator[n] = make(TFormBuilder(tbsFull).Combo(QString()), "cbxOperator", 500);
            cbxOperator[n]->addItems(OperatorCaptions());
            full->addWidget(cbxOperator[n], n + 1, 5);
        }
        // currentIndexChanged also fires when code sets the index, and ApplySearch relies on that
        // to open a row. The operator box uses activated, which only the user triggers, so
        // ApplySearch shows the following row itself.
        connect(cbxField[n], &QComboBox::currentIndexChanged, this, [this, n] { FieldChanged(n); });
        connect(cbxCompare[n], &QComboBox::currentIndexChanged, this, [this, n] { ComparisonChanged(n); });
        if (cbxOperator[n])
            connect(cbxOperator[n], &QComboBox::activated, this, [this, n] { OperatorChanged(n); });
    }
    full->setColumnStretch(2, 1);
    full->setColumnStretch(4, 1);
    full->setRowStretch(Rows + 1, 1);
    pgcSearch->addTab(tbsFull, QStringLiteral("&Full Search  "));
    layout->addWidget(pgcSearch, 1);

    auto *buttons = new QHBoxLayout;
    auto push = [&](const char *name, const char *text) {
        return AddRowButton(buttons, this, name, QLatin1String(text));
    };
    btnOverview = push("btnOverview", "&Overview Search");
    btnTemplate = push("btnTemplate", "&Template Search");
    buttons->addStretch();
    btnOK = push("btnOK", "&Find");
    btnOK->setDefault(true);
    btnCancel = push("btnCancel", "&Cancel");
    btnCancel->setProperty("cancelButton", true);
    btnHelp = push("btnHelp", "&Help");
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmSelect::Find);
    // During a search Cancel only leaves a mark, which Find looks at when the search returns;
    // closing at once would end the dialog while its list is still being filled.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        fCancelled = true;
        if (!fSearching)
            done(mrCancel);
    });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpForForm(); });
    connect(btnSave, &QPushButton::clicked, this, &TfrmSelect::SavePreset);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmSelect::DeletePreset);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmSelect::BrowseCategory);
    // The order matters: BankChanged fetches the new bank's search into Defaults, and ApplySearch
    // then shows what it finds there.
    connect(cbxBanks, &QComboBox::activated, this, [this] {
        BankChanged();
        ApplySearch();
    });
    connect(cmbPresets, &QComboBox::editTextChanged, this, [this] { UpdatePresetButtons(); });
    // GetSearch puts the named search into Defaults, from where ApplySearch fills the inputs.
    // Nothing is searched until Find is pressed.
    connect(cmbPresets, &QComboBox::activated, this, [this] {
        if (fFillingPresets || !ChosenBank())
            return;
        Defaults->GetSearch(ChosenBank()->FileName(), cmbPresets->currentText());
        ApplySearch();
    });
    for (QRadioButton *r : {rbNumber, rbCategory, rbKeyword, rbNew})
        connect(r, &QRadioButton::toggled, this, [this] { UpdateQuickInputs(); });
    connect(edtNumber, &QPlainTextEdit::textChanged, this, &TfrmSelect::CleanNumbers);
    connect(btnTemplate, &QPushButton::clicked, this, [this] { TemplateSearch(false); });
    connect(btnOverview, &QPushButton::clicked, this, [this] { TemplateSearch(true); });
    UpdateQuickInputs();
}

TfrmSelect::~TfrmSelect() = default;

// The index in the box is also the index in fBanks, because LoadBanks fills both in the same
// order; sorting the box alone would pick the wrong bank. Null means that no bank is chosen, and
// callers test for it.
TCustomBank *TfrmSelect::ChosenBank() const
{
    const int at = cbxBanks->currentIndex();
    return at >= 0 && at < fBanks->Count() ? fBanks->Items(at) : nullptr;
}

void TfrmSelect::Warn(const QString &text)
{
    MessageDlg(text, mtWarning, 0, mbOK);
}

// Replaces the fixed captions of the constructor by the configured words. A QuestionLabel of
// "Item" gives the title "Item Selector" and the group "Select Items".
void TfrmSelect::ApplyLabels()
{
    const TDefaults &d = *Defaults;
    setWindowTitle(d.QuestionLabel + " Selector");
    lblSelect->setText("Select All " + d.QuestionLabel + 's');
    grpSelect->setTitle("Select " + d.QuestionLabel + 's');
    rbCategory->setText("by &" + d.CategoryLabel);
    rbNew->setText("Ne&w " + d.QuestionLabel + 's');
}

void TfrmSelect::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window. Together with fLoaded the test makes the loading happen once, so showing the dialog
    // again keeps the user's inputs.
    if (event->spontaneous() || fLoaded)
        return;
    fLoaded = true;
    // Find and TemplateSearch write into this object without a test, so they depend on the dialog
    // having been shown.
    fSelectedBank = std::make_unique<TBank>(BankTable);
    pgcSearch->setCurrentWidget(tbsQuick);
    edtNumber->setFocus();
    Status(QStringLiteral("Loading, Please Wait..."));
    ApplyLabels();
    // The dialog takes no input while the banks are read. The catch below lets a failed read still
    // reach the line that enables it again.
    setEnabled(false);
    try {
        LoadBanks();
        BankChanged();
    } catch (const std::exception &e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
    }
    setEnabled(true);
    ApplySearch();
    Status(QString());
}

// Reads the active banks into fBanks and the box, and preselects the caller's bank. The table is
// the caller's or, without one, a table of the dialog's own; either way it is closed afterwards.
void TfrmSelect::LoadBanks()
{
    TovDataset *table = BankTable;
    if (!table) {
        auto own = std::make_unique<TovTable>(dtADO);
        own->SetTableName(QStringLiteral("banks"));
        fOwnBankTable = std::move(own);
        table = fOwnBankTable.get();
    }
    if (!table->Active())
        table->Open();
    fBanks->Clear();
    for (table->First(); !table->Eof(); table->Next()) {
        auto bank = std::make_unique<TCustomBank>();
        if (!bank->LoadFromFile(table) || bank->Status() != bsActive)
            continue;
        // The table moves to the next row and is closed after the loop, so a kept bank must not
        // stay attached to it.
        bank->SetDataset(nullptr);
        // Taken before the call, because the order in which arguments are evaluated is not fixed
        // and the bank might be moved away first.
        const QString name = bank->Name();
        fBanks->AddObject(name, std::move(bank));
    }
    table->Close();
    cbxBanks->clear();
    // The first bank is the fallback when CurrentBank is missing or not among the active ones.
    // File names are compared without regard to case.
    int chosen = 0;
    for (int i = 0; i < fBanks->Count(); ++i) {
        cbxBanks->addItem(fBanks->Strings(i));
        if (CurrentBank && fBanks->Items(i)->FileName().compare(CurrentBank->FileName(), Qt::CaseInsensitive) == 0)
            chosen = i;
    }
    // Setting the index by code does not emit activated, so the caller has to run BankChanged
    // itself, as showEvent does.
    cbxBanks->setCurrentIndex(fBanks->Count() > 0 ? chosen : -1);
}

// Brings whatever depends on the bank into line: keywords, fields, presets and the search in
// Defaults. The inputs themselves are left to ApplySearch, which has to follow.
void TfrmSelect::BankChanged()
{
    TCustomBank *bank = ChosenBank();
    cbxKeyword->clear();
    if (!bank)
        return;
    // CurrentBank is the caller's object and is overwritten with the chosen bank, so the caller
    // sees a change of bank even if the dialog is cancelled later.
    if (CurrentBank) {
        CurrentBank->Assign(bank);
        CurrentBank->GetBankDefaults();
        if (Defaults->ObjectivesTable)
            CurrentBank->BuildSkillList();
    }
    FillFieldLists();
    QStringList keywords = BankKeywords(bank->FileName());
    keywords.sort(Qt::CaseInsensitive);
    cbxKeyword->addItems(keywords);
    cbxKeyword->setCurrentIndex(-1);
    FillPresets();
    cmbPresets->setCurrentIndex(-1);
    cmbPresets->setEditText(QString());
    // The empty name stands for the bank's last search rather than a preset.
    Defaults->GetSearch(bank->FileName(), QString());
}

void TfrmSelect::FillFieldLists()
{
    TFieldSelectionList &fields = FieldSelections();
    QStringList names;
    for (int i = 0; i < fields.Count(); ++i)
        names << fields.Strings(i);
    for (QComboBox *box : cbxField) {
        // Without the blocker, clearing and refilling would run FieldChanged for each row. The
        // dependent boxes are therefore not hidden here; ApplySearch does that.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(names);
        box->setCurrentIndex(-1);
    }
}

// Refills the box while keeping the text in it. The empty first entry stands for no preset, and
// the flag stops the activated handler from loading a search meanwhile.
void TfrmSelect::FillPresets()
{
    fFillingPresets = true;
    const QString shown = cmbPresets->currentText();
    cmbPresets->clear();
    cmbPresets->addItem(QString());
    if (TCustomBank *bank = ChosenBank()) {
        TStringList presets;
        Defaults->GetSearchPresets(bank->FileName(), presets);
        for (int i = 0; i < presets.Count(); ++i)
            cmbPresets->addItem(presets[i]);
    }
    cmbPresets->setCurrentIndex(cmbPresets->findText(shown));
    // When the shown name is not in the new list, findText gives -1 and the text would be lost;
    // setting it again keeps a name the user is still typing.
    cmbPresets->setEditText(shown);
    fFillingPresets = false;
    UpdatePresetButtons();
}

void TfrmSelect::UpdatePresetButtons()
{
    const int at = cmbPresets->findText(cmbPresets->currentText());
    // Index 0 is the empty entry and -1 a name that is not stored, so only a stored preset can be
    // deleted.
    btnDelete->setEnabled(at > 0);
}

void TfrmSelect::UpdateQuickInputs()
{
    edtNumber->setEnabled(rbNumber->isChecked());
    edtCategory->setEnabled(rbCategory->isChecked());
    btnBrowse->setEnabled(rbCategory->isChecked());
    cbxKeyword->setEnabled(rbKeyword->isChecked());
}

// Shows the search held in Defaults. It first empties the inputs and folds the full search down to
// its first field box, then fills the page that belongs to the recorded style. An unrecognised
// style leaves the inputs empty on the current page.
void TfrmSelect::ApplySearch()
{
    const TDefaults &d = *Defaults;
    {
        const QSignalBlocker block(edtNumber);
        edtNumber->clear();
    }
    edtCategory->clear();
    fCategory = 0;
    cbxKeyword->setCurrentIndex(-1);
    cbxKeyword->setEditText(QString());
    for (int n = 0; n < Rows; ++n) {
        // The blockers end with each pass, so the row is reset silently here, while the filling
        // further down runs with signals on and needs them.
        const QSignalBlocker b1(cbxField[n]), b2(cbxCompare[n]);
        cbxField[n]->setCurrentIndex(-1);
        cbxCompare[n]->clear();
        edtStart[n]->clear();
        edtEnd[n]->clear();
        if (cbxOperator[n])
            cbxOperator[n]->setCurrentIndex(0);
        cbxField[n]->setVisible(n == 0);
        for (QWidget *w : std::initializer_list<QWidget *>{cbxCompare[n], edtStart[n], lblAnd[n], edtEnd[n]})
            w->hide();
        if (cbxOperator[n])
            cbxOperator[n]->hide();
    }
    switch (d.SearchStyle) {
    case ssFull: {
        pgcSearch->setCurrentWidget(tbsFull);
        for (int n = 0; n < Rows && n < int(d.FullSearch.size()); ++n) {
            const TSearchType &row = d.FullSearch[std::size_t(n)];
            cbxField[n]->show();
            // The order is needed: choosing the field runs FieldChanged, which fills the
            // comparisons, shows the boxes and resets the start text. A comparison or text set
            // earlier would be overwritten.
            cbxField[n]->setCurrentIndex(cbxField[n]->findText(row.sField));
            cbxCompare[n]->setCurrentIndex(cbxCompare[n]->findText(row.sCompare));
            edtStart[n]->setText(row.sStart);
            edtEnd[n]->setText(row.sEnd);
            if (cbxOperator[n]) {
                // An unknown or empty join falls back to entry 0, which means no further row; any
                // later entry opens the next row's field box.
                cbxOperator[n]->setCurrentIndex(std::max(0, cbxOperator[n]->findText(row.sJoin)));
                if (n + 1 < Rows && cbxOperator[n]->currentIndex() > 0)
                    cbxField[n + 1]->show();
            }
        }
        break;
    }
    case ssNumber: {
        pgcSearch->setCurrentWidget(tbsQuick);
        rbNumber->setChecked(true);
        TStringList numbers;
        numbers.SetCommaText(d.SearchData);
        // Keeps CleanNumbers from rewriting the recorded numbers while they are put in.
        fCleaning = true;
        edtNumber->setPlainText(numbers.ToQStringList().join('\n'));
        fCleaning = false;
        break;
    }
    case ssCategory: {
        pgcSearch->setCurrentWidget(tbsQuick);
        rbCategory->setChecked(true);
        int number = 0;
        TCategory category;
        // The number is shown only if it can still be read as a category of this bank. Otherwise
        // fCategory stays 0, and SearchByCategory then refuses to search.
        if (TryStrToInt(d.SearchData, number) && ChosenBank() &&
            category.LoadFromDatabase(MainConnection(), ChosenBank()->FileName(), number)) {
            fCategory = number;
            edtCategory->setText(category.Description());
        }
        break;
    }
    case ssKeyword:
        pgcSearch->setCurrentWidget(tbsQuick);
        rbKeyword->setChecked(true);
        cbxKeyword->setCurrentIndex(cbxKeyword->findText(d.SearchData));
        break;
    case ssNew:
        pgcSearch->setCurrentWidget(tbsQuick);
        rbNew->setChecked(true);
        break;
    default:
        break;
    }
    UpdateQuickInputs();
    UpdatePresetButtons();
}

bool TfrmSelect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtNumber && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning false lets the box handle these itself; what a paste brings in goes through
        // CleanNumbers on the text change that follows.
        if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll))
            return false;
        // Keys that type nothing (Esc, F1) are the dialog's.
        if (key->text().isEmpty() || !key->text().at(0).isPrint())
            return TfrmBaseDialog::eventFilter(watched, event);
        const int k = key->key();
        // Digits, and what separates numbers and ranges.
        const bool allowed = (k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Comma || k == Qt::Key_Space ||
                             k == Qt::Key_Minus || k == Qt::Key_Backspace || k == Qt::Key_Return ||
                             k == Qt::Key_Enter || k == Qt::Key_Delete || k == Qt::Key_Left || k == Qt::Key_Right ||
                             k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Home || k == Qt::Key_End ||
                             k == Qt::Key_Tab || k == Qt::Key_Backtab;
        // Returning true swallows the key: a letter never reaches the box, while 7, a comma or a
        // minus passes on.
        if (!allowed)
            return true;
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

// Runs on each text change and rewrites the box only if cleaning alters it. For the text "12" with
// a line break after it and the cleaned result "12", the second comparison matches and the break
// stays, so the next line can be typed.
void TfrmSelect::CleanNumbers()
{
    if (fCleaning)
        return;
    const QString text = edtNumber->toPlainText();
    const QStringList cleaned = CleanNumberLines(text.split('\n'), CurrentBank ? CurrentBank->FileName() : QString());
    // At most 8192 characters, as the box holds.
    const QString result = cleaned.join('\n').left(8192);
    // A line being typed ends with a line break that the clean-up would drop; it stays while the rest is clean.
    if (result == text || result + '\n' == text)
        return;
    // setPlainText emits textChanged again, and the flag stops that nested call. It also puts the
    // cursor at the start, so the cursor is moved to the end for typing to go on.
    fCleaning = true;
    edtNumber->setPlainText(result);
    QTextCursor end = edtNumber->textCursor();
    end.movePosition(QTextCursor::End);
    edtNumber->setTextCursor(end);
    fCleaning = false;
}

// Opens or closes the rest of a row according to its field. The field's type decides the
// comparisons offered, the first of which is preselected; without a known field the other boxes
// are hidden.
void TfrmSelect::FieldChanged(int row)
{
    TFieldSelectionList &fields = FieldSelections();
    const int at = fields.IndexOf(cbxField[row]->currentText());
    QWidget *rest[] = {cbxCompare[row], edtStart[row], lblAnd[row], edtEnd[row], cbxOperator[row]};
    if (cbxField[row]->currentIndex() < 0 || at < 0 || cbxField[row]->currentText().isEmpty()) {
        for (QWidget *w : rest)
            if (w)
                w->hide();
        return;
    }
    const TSelType type = fields.Items(at)->SelType();
    const QStringList captions = ComparisonCaptions(type);
    {
        // Signals are held back so that ComparisonChanged runs once, by the explicit call below,
        // when the list is complete and the box is shown.
        const QSignalBlocker block(cbxCompare[row]);
        cbxCompare[row]->clear();
        cbxCompare[row]->addItems(captions);
        cbxCompare[row]->setCurrentIndex(captions.isEmpty() ? -1 : 0);
    }
    if (captions.isEmpty())
        MessageDlg(QStringLiteral("Unknown comparison !"), mtCustom, 0, mbOK);
    cbxCompare[row]->show();
    edtStart[row]->show();
    if (cbxOperator[row])
        cbxOperator[row]->show();
    // Comes after show(), because ComparisonChanged tests whether the comparison box is visible.
    ComparisonChanged(row);
    // Whatever was typed for the former field is replaced, since it may not suit the new type.
    edtStart[row]->setText(type == stBoolean ? QStringLiteral("True") : QString());
}

void TfrmSelect::ComparisonChanged(int row)
{
    // Entry 6 is taken as the comparison with two bounds, so the captions must keep it in that
    // place. isVisibleTo asks whether the box would show on its page; isVisible would be false
    // while the other tab is in front.
    const bool between = cbxCompare[row]->currentIndex() == 6 && cbxCompare[row]->isVisibleTo(tbsFull);
    lblAnd[row]->setVisible(between);
    edtEnd[row]->setVisible(between);
    // A range needs room for its end; a single value takes the row up to the operator.
    auto *grid = static_cast<QGridLayout *>(tbsFull->layout());
    // A grid layout cannot change the span of an item in place, so the box is taken out and added
    // again: one column wide beside the ampersand and end box, three columns otherwise.
    grid->removeWidget(edtStart[row]);
    grid->addWidget(edtStart[row], row + 1, 2, 1, between ? 1 : 3);
    edtStart[row]->setMaximumWidth(between ? 113 : QWIDGETSIZE_MAX);
}

// Entry 0 ends the search at this row and hides the rows after it. Their contents are kept, but
// FullSearchRows passes on that they are hidden. Another entry opens just the next field box;
// choosing a field there opens the rest.
void TfrmSelect::OperatorChanged(int row)
{
    if (cbxOperator[row]->currentIndex() <= 0) {
        for (int n = row + 1; n < Rows; ++n) {
            for (QWidget *w :
                 std::initializer_list<QWidget *>{cbxField[n], cbxCompare[n], edtStart[n], lblAnd[n], edtEnd[n]})
                w->hide();
            if (cbxOperator[n])
                cbxOperator[n]->hide();
        }
        return;
    }
    if (row + 1 < Rows)
        cbxField[row + 1]->show();
}

void TfrmSelect::BrowseCategory()
{
    TCustomBank *bank = ChosenBank();
    if (!bank)
        return;
    // The picker works on a copy, so the entry in fBanks is not touched by it.
    TBank picked;
    picked.Assign(bank);
    TfrmCategoryChild picker(this);
    picker.SetCurrentBank(&picked);
    picker.SetCurrentUser(CurrentUser);
    const int number = picker.Pick();
    TCategory category;
    // Number and description change together, and only after the category could be read. A
    // cancelled pick leaves the earlier category standing.
    if (number > 0 && category.LoadFromDatabase(MainConnection(), bank->FileName(), number)) {
        fCategory = number;
        edtCategory->setText(category.Description());
    }
}

// Takes a plain snapshot of the boxes and judges nothing. There is one entry per row, hidden ones
// included, so an error row reported by BuildFullSearch can be used directly as an index into the
// edit boxes.
std::vector<TFullSearchRow> TfrmSelect::FullSearchRows() const
{
    std::vector<TFullSearchRow> rows;
    for (int n = 0; n < Rows; ++n) {
        TFullSearchRow r;
        r.FieldShown = cbxField[n]->isVisibleTo(tbsFull);
        r.Field = cbxField[n]->currentIndex() >= 0 ? cbxField[n]->currentText() : QString();
        r.CompareShown = cbxCompare[n]->isVisibleTo(tbsFull);
        r.Compare = cbxCompare[n]->currentIndex();
        r.CompareText = cbxCompare[n]->currentText();
        r.StartShown = edtStart[n]->isVisibleTo(tbsFull);
        r.Start = edtStart[n]->text();
        r.EndShown = edtEnd[n]->isVisibleTo(tbsFull);
        r.End = edtEnd[n]->text();
        if (cbxOperator[n]) {
            r.Operator = cbxOperator[n]->currentIndex();
            r.OperatorText = cbxOperator[n]->currentText();
        }
        rows.push_back(r);
    }
    return rows;
}

// The searches call this inside the argument list of their fill, so the list is emptied, sorted
// and tied to the bank before the fill begins. The options returned are those of the search joined
// with those the preview's columns need.
TDisplayQuestionOptions TfrmSelect::PrepareList(TDisplayQuestionOptions options)
{
    fQuestions->Clear();
    fQuestions->SetSorted(true);
    if (TCustomBank *bank = ChosenBank())
        fQuestions->SetBankName(bank->FileName());
    // The one chooser may stand filled for another list, whose options miss the preview's own columns (its
    // category levels), so it is filled for the preview before its options are taken.
    TSettingsColumns settings;
    // Without a column chooser a temporary one stands in for it. Both are used through the same
    // interface, so the steps below are the same.
    IQuestionColumns &columns = frmColumns ? static_cast<IQuestionColumns &>(*frmColumns) : settings;
    columns.SetCalledFrom(cfPreview);
    columns.PopulateListBoxes();
    return options | columns.DisplayOptions();
}

void TfrmSelect::DropEntries(const std::function<bool(TDisplayQuestion &)> &drop)
{
    // Goes backwards, because Delete moves the later entries down by one.
    for (int i = fQuestions->Count() - 1; i >= 0; --i)
        if (TDisplayQuestion *q = fQuestions->Items(i); q && drop(*q))
            fQuestions->Delete(i);
}

// With recordOnly the search methods stop after writing their style and data to Defaults, which is
// all SavePreset needs. False means that there is nothing to go on with; a message, where one is
// due, has already been shown.
bool TfrmSelect::SearchByNumber(bool recordOnly)
{
    QStringList lines;
    for (const QString &line : edtNumber->toPlainText().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    if (lines.isEmpty())
        return false;
    TStringList typedLines;
    typedLines.AddStrings(lines);
    Defaults->SearchStyle = ssNumber;
    Defaults->SearchData = typedLines.CommaText();
    if (recordOnly)
        return true;
    const TDefaults &d = *Defaults;
    const TTypedNumbers typed = TypedNumbers(edtNumber->toPlainText());
    if (typed.Refused()) {
        Warn(TypedNumbersRule(d.QuestionLabel, typed.Bad));
        edtNumber->setFocus();
        return false;
    }
    const QList<int> &numbers = typed.Numbers;
    auto notFound = [&] {
        Warn(Format("%s '%s' not found.", {d.QuestionLabel + "(s)", edtNumber->toPlainText()}));
        return false;
    };
    // Lines that are no question number (too large, zero) must not turn into a search of the whole bank.
    if (numbers.isEmpty())
        return notFound();
    TStringList wanted;
    for (int n : numbers)
        wanted.Add(QString::number(n));
    // Any status is asked for so that deleted and omitted questions arrive too and can be named to
    // the user, instead of just being missing.
    fQuestions->FillByLists(PrepareList({dqoAnyStatus, dqoItemStats, dqoLinked, dqoRelated}), &wanted, QString(),
                            nullptr);
    for (int i = fQuestions->Count() - 1; i >= 0; --i) {
        TDisplayQuestion *q = fQuestions->Items(i);
        if (!q)
            continue;
        // Read before Delete, since the string goes away with its entry.
        const QString key = fQuestions->Strings(i);
        if (q->Status() == qstDeleted) {
            Warn(Format("%s number %s has been deleted.", {d.QuestionLabel, key}));
            fQuestions->Delete(i);
        } else if (q->Status() == qstOmit) {
            Warn(Format("%s number %s is marked %s.", {d.QuestionLabel, key, d.OmitLabel}));
            fQuestions->Delete(i);
        }
    }
    // If 12 and 15 are typed and 15 is deleted, one warning appears and 12 is kept. If both are
    // deleted, the not-found message follows their two warnings.
    if (fQuestions->Count() == 0)
        return notFound();
    return true;
}

bool TfrmSelect::SearchByCategory(bool recordOnly)
{
    // Both are tested because the text is only for show; the number is what is recorded and
    // searched for.
    if (edtCategory->text().isEmpty() || fCategory <= 0)
        return false;
    Defaults->SearchStyle = ssCategory;
    Defaults->SearchData = QString::number(fCategory);
    if (recordOnly)
        return true;
    fQuestions->FillByCategory(PrepareList({dqoCategorySelectedItems, dqoItemStats, dqoLinked, dqoRelated}), fCategory);
    return true;
}

bool TfrmSelect::SearchByKeyword(bool recordOnly)
{
    const QString keyword = cbxKeyword->currentText().trimmed();
    if (keyword.isEmpty())
        return false;
    Defaults->SearchStyle = ssKeyword;
    Defaults->SearchData = keyword;
    if (recordOnly)
        return true;
    fQuestions->FillByLists(PrepareList({dqoKeywordSelectedItems, dqoItemStats, dqoLinked, dqoRelated}), nullptr,
                            keyword, nullptr);
    return true;
}

bool TfrmSelect::SearchNew(bool recordOnly)
{
    Defaults->SearchStyle = ssNew;
    Defaults->SearchData.clear();
    if (recordOnly)
        return true;
    // The bank is read whole and then cut down: a question with a use count of 0 stays, one used
    // once is dropped.
    fQuestions->Fill(PrepareList({dqoStats, dqoLinked, dqoRelated}));
    DropEntries([](TDisplayQuestion &q) { return q.TimesUsedValue() > 0; });
    return true;
}

bool TfrmSelect::DoFullSearch(bool recordOnly)
{
    Defaults->FullSearch.clear();
    // Checks and translates the rows in one step. The recorded part goes to Defaults even if the
    // search fails, but the style changes only when something was recorded.
    TFullSearch search = BuildFullSearch(FullSearchRows(), FieldSelections());
    if (!search.Recorded.empty())
        Defaults->SearchStyle = ssFull;
    Defaults->FullSearch = search.Recorded;
    if (search.Failed()) {
        MessageDlg(search.Error, mtError, 0, mbOK);
        QLineEdit *box = search.ErrorBox == TSearchBox::End ? edtEnd[search.ErrorRow] : edtStart[search.ErrorRow];
        box->setFocus();
        return false;
    }
    fConditions = std::move(search.Conditions);
    if (recordOnly)
        return !search.Recorded.empty();
    // Without a condition the fill would bring the whole bank, so the search ends here.
    if (fConditions.empty())
        return false;
    // The fill takes no conditions; it loads the questions with the options the conditions call
    // for, and the list is then cut to those that meet them.
    fQuestions->FillByLists(PrepareList(search.Options), nullptr, QString(), nullptr);
    DropUnmatched(*fQuestions, fConditions);
    return true;
}

// The front tab decides first and the radio buttons count only on the quick page, so a choice left
// on the other page has no effect.
bool TfrmSelect::RunSearch(bool recordOnly)
{
    if (pgcSearch->currentWidget() == tbsFull)
        return DoFullSearch(recordOnly);
    if (rbNumber->isChecked())
        return SearchByNumber(recordOnly);
    if (rbCategory->isChecked())
        return SearchByCategory(recordOnly);
    if (rbKeyword->isChecked())
        return SearchByKeyword(recordOnly);
    if (rbNew->isChecked())
        return SearchNew(recordOnly);
    return false;
}

// Runs the search of the front page, stores it, and opens the preview on the result. The dialog
// closes with OK only if the preview does; a failed, empty or cancelled search leaves it open with
// its inputs.
void TfrmSelect::Find()
{
    TCustomBank *bank = ChosenBank();
    if (!bank || fSearching)
        return;
    const TDefaults &d = *Defaults;
    btnOK->setEnabled(false);
    fConditions.clear();
    fQuestions->Clear();
    // From here until the flag is cleared, done() refuses any result but mrOK, and a second Find
    // or template search returns at once.
    fSearching = true;
    fCancelled = false;
    bool accepted = false;
    try {
        if (RunSearch(false)) {
            if (fCancelled) {
                Warn(Format("%s cancelled", {d.QuestionLabel + " search"}));
            } else if (fQuestions->Count() > 0) {
                fSelectedBank->Assign(bank);
                fSelectedBank->LoadConfiguration(BankTable);
                const bool byNumber = pgcSearch->currentWidget() == tbsQuick && rbNumber->isChecked();
                if (byNumber) {
                    const QList<int> typed = TypedNumbers(edtNumber->toPlainText()).Numbers;
                    // Sorting by key is switched off so that the typed order can stand. For 30,
                    // 10, 20 the places are 0, 1, 2; comparing 10 with 20 gives 1 - 2 = -1, so 10
                    // comes first although 30 leads the list.
                    fQuestions->SetSorted(false);
                    fQuestions->CustomSort([&typed](TStringList &list, int a, int b) {
                        auto &questions = static_cast<TDisplayQuestionList &>(list);
                        const int pa = int(typed.indexOf(questions.Items(a)->Number()));
                        const int pb = int(typed.indexOf(questions.Items(b)->Number()));
                        return pa - pb;
                    });
                }
                // Stored before the preview opens, so the search is remembered even when the
                // preview is cancelled. With an empty preset box it becomes the bank's last
                // search.
                Defaults->SetSearch(bank->FileName(), cmbPresets->currentText());
                TfrmPreview preview(this);
                preview.Questions = fQuestions.get();
                preview.CurrentBank = fSelectedBank.get();
                preview.SelectedBank = fSelectedBank.get();
                preview.ExamStyle = CurrentExam ? CurrentExam->Style() : qsNone;
                // A search by number keeps the typed order in the preview as well.
                preview.SortQuestions = !byNumber;
                fQuestions->SetExamStyle(preview.ExamStyle);
                if (DialogService().ExecDialog(preview) == mrOK) {
                    fSelectedCount = preview.SelectedCount();
                    accepted = true;
                }
            } else {
                Warn(Format("No %ss found.", {d.QuestionLabel}));
            }
        }
    } catch (const std::exception &e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
    }
    fSearching = false;
    fCancelled = false;
    btnOK->setEnabled(true);
    // Closing waits until the flags are reset and the preview, local to the try block, is gone.
    if (accepted)
        done(mrOK);
}

// The template decides what is found. With overview set, the user first picks from a grid of the
// bank, and the preview follows. Unlike Find, it stores no search in Defaults.
void TfrmSelect::TemplateSearch(bool overview)
{
    TCustomBank *bank = ChosenBank();
    if (!bank || fSearching)
        return;
    fQuestions->Clear();
    fSearching = true;
    fCancelled = false;
    bool accepted = false;
    try {
        TBank chosen;
        chosen.Assign(bank);
        chosen.LoadConfiguration(BankTable);
        // A missing user is treated like one below supervisor: the templates are opened read-only.
        const bool readOnly = !CurrentUser || CurrentUser->UserLevel() < ulSupervisor;
        bool displaySelected = false;
        bool go = RunTemplateSearch(this, &chosen, CurrentExam, *fQuestions, overview, readOnly, displaySelected) &&
                  fQuestions->Count() > 0;
        if (go && overview) {
            TfrmBankOverview pick(this);
            chosen.BuildSkillList();
            pick.SetBank(&chosen);
            pick.SetSelecting(true);
            pick.SetFromExam(CurrentExam != nullptr);
            if (CurrentExam)
                pick.SetExamName(CurrentExam->Name());
            pick.SetQuestionList(fQuestions.get());
            setEnabled(false);
            {
                // The guard enables the dialog again even if building the grid throws, and does so
                // before the grid window is opened.
                const TScopeExit enable([this] { setEnabled(true); });
                pick.BuildGrid();
            }
            DialogService().ExecDialog(pick);
            // The number of questions picked decides, not the way the window was closed.
            go = pick.SelectedCount() > 0;
        }
        if (go) {
            if (displaySelected)
                fQuestions->FilterSelected(overview);
            fSelectedBank->Assign(bank);
            fSelectedBank->LoadConfiguration(BankTable);
            TfrmPreview preview(this);
            preview.Questions = fQuestions.get();
            preview.CurrentBank = fSelectedBank.get();
            preview.SelectedBank = fSelectedBank.get();
            preview.ExamStyle = CurrentExam ? CurrentExam->Style() : qsNone;
            fQuestions->SetExamStyle(preview.ExamStyle);
            // Counted again because the filter above may have emptied the list.
            if (fQuestions->Count() > 0 && DialogService().ExecDialog(preview) == mrOK) {
                fSelectedCount = preview.SelectedCount();
                accepted = true;
            }
        }
    } catch (const std::exception &e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
    }
    fSearching = false;
    fCancelled = false;
    if (accepted)
        done(mrOK);
}

// RunSearch(true) checks the inputs and records them in Defaults without searching; SetSearch then
// stores that record under the name. The refill makes the new name deletable.
void TfrmSelect::SavePreset()
{
    TCustomBank *bank = ChosenBank();
    const QString name = cmbPresets->currentText();
    // A preset without a name would overwrite the bank's last search.
    if (!bank || name.trimmed().isEmpty()) {
        Warn(QStringLiteral("Please enter a name for the preset."));
        return;
    }
    if (!RunSearch(true))
        return;
    Defaults->SetSearch(bank->FileName(), name);
    FillPresets();
}

void TfrmSelect::DeletePreset()
{
    TCustomBank *bank = ChosenBank();
    const QString name = cmbPresets->currentText();
    if (!bank || name.isEmpty())
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to delete the selected preset?"), mtConfirmation, 0,
                   mbYes | mbNo) != mrYes)
        return;
    Defaults->DeleteSearch(bank->FileName(), name);
    // Cleared before the refill, because FillPresets keeps the text it finds and would leave the
    // deleted name in the box.
    cmbPresets->setCurrentIndex(-1);
    cmbPresets->setEditText(QString());
    FillPresets();
}

// Esc and the window's close button end here too. While a search runs they only ask for
// cancelling, which Find acts on; mrOK is let through.
void TfrmSelect::done(int result)
{
    if (fSearching && result != mrOK) {
        fCancelled = true;
        return;
    }
    TfrmBaseDialog::done(result);
}

// Runs the selector and moves the chosen questions out of its list, which ends with the dialog.
// When the dialog is not accepted, the result comes back without a list, so callers have to test
// Questions for null.
TSelectedQuestions SelectBankQuestions(TBank &bank, TExam *exam, TUser *user, QWidget *owner)
{
    TSelectedQuestions out;
    TfrmSelect select(owner);
    select.CurrentBank = &bank;
    select.CurrentUser = user;
    select.CurrentExam = exam;
    if (DialogService().ExecDialog(select) != mrOK)
        return out;
    TDisplayQuestionList &found = select.Questions();
    out.Questions = std::make_unique<TDisplayQuestionList>();
    // Unsorted, so the questions keep the order they had in the preview's list.
    out.Questions->SetSorted(false);
    out.Questions->SetBankName(found.BankName());
    out.Questions->SetExamStyle(found.ExamStyle());
    out.SelectedCount = select.SelectedCount();
    out.BankName = found.BankName();
    // The chosen current versions the list holds in part are read in sets as the walk comes to them.
    TQuestionSets sets(llAll);
    // The test matches the one that decides about reading in the loop below, limited to the
    // current version; other versions are read one at a time.
    for (int i = 0; i < found.Count(); ++i)
        if (TDisplayQuestion *q = found.Items(i); q && q->ExamStatus() == estSelected && q->Version() == -1 &&
                                                  (!q->Text(Defaults->Language) || q->LoadedLevel() < llAll))
            sets.Add(q->BankName(), q->Number());
    for (int i = 0; i < found.Count(); ++i) {
        TDisplayQuestion *q = found.Items(i);
        if (!q || q->ExamStatus() != estSelected)
            continue;
        // Detach closes the gap, so the next entry moves to the same index. Taking entry 2 sets i
        // to 1, and the loop's increment brings it back to 2.
        std::unique_ptr<TDisplayQuestion> taken = found.Detach(i--);
        // The examination writes items from the text, so every chosen question is read in full and its choice
        // of items marked on it; a question whose items were not chosen takes all it may.
        if (!taken->Text(Defaults->Language) || taken->LoadedLevel() < llAll) {
            // The keys of the chosen items are set aside before the read and put back after it, so
            // the choice does not depend on what the read leaves in the list.
            TSelectedItems chosen(true);
            for (int s = 0; s < taken->SelectedItems().Count(); ++s)
                chosen.AddObject(taken->SelectedItems()[s], std::make_unique<TSelectedItem>());
            // Marked with its choice of items as the read of the one question marks it.
            const bool inSets = taken->Version() == -1 && sets.Load(*taken, taken->BankName(), taken->Number(), llAll);
            if (inSets)
                taken->ApplySelectedItems(false);
            else if (!taken->PartialLoadFromDatabase(llAll))
                continue;
            taken->SelectedItems().Clear();
            for (int s = 0; s < chosen.Count(); ++s)
                taken->SelectedItems().AddObject(chosen[s], std::make_unique<TSelectedItem>());
        }
        // Set again after the read, so the question counts as selected whatever status was loaded
        // with it.
        taken->SetExamStatus(estSelected);
        // No chosen items means no restriction: the items of the text are marked selected, except
        // omitted ones. Otherwise only the choice restored above is marked.
        if (taken->SelectedItems().IsEmpty()) {
            if (TBaseQuestion *text = taken->Text(Defaults->Language))
                for (int n = 0; n < int(text->Items().size()); ++n)
                    if (auto *item = dynamic_cast<TItem *>(text->GetItem(n)); item && item->Status() != isOmit)
                        item->SetExamStatus(estSelected);
        } else {
            taken->ApplySelectedItems(false);
        }
        out.Questions->Add(std::move(taken));
    }
    return out;
}
