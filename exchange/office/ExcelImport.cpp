/*
 * Turns worksheet rows into questions and saves them in a bank. Import checks the mapping, then
 * takes the rows in order until column A is blank, giving ReadRow a fresh question to fill and
 * passing it to SaveRow if no cell was refused. ReadRow separates findings, which reject the row,
 * from notes, which are reported once the row is saved. The messages of a run gather in fProblems
 * and the saved numbers in fImported, while fOverwrite carries the overwrite answer from row to
 * row. Prompts has to be set before Import for the user to be asked.
 */
#include "exchange/office/ExcelImport.h"

#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/dmTHADOData.h"
#include "exchange/ImportSupport.h"
#include "model/Bank.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/StyleVisitor.h"
#include "richtext/THOSCETools.h"
#include "util/SysUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{

// The score fields and where their value goes in a single correct answer or multiple true/false text.
template <class TText> void SetScore(TText &text, TExcelField field, float value)
{
    // A template because the same setters are called on both question types. A field that is not a
    // score falls through to the default and changes nothing.
    switch (field) {
    case efCorrectScore:
        text.SetCorrect(value);
        break;
    case efIncorrectScore:
        text.SetIncorrect(value);
        break;
    case efVoidScore:
        text.SetVoid(value);
        break;
    case efEbelScore:
        text.SetEbelScore(value);
        break;
    case efPassMark:
        text.SetPassMark(value);
        break;
    default:
        break;
    }
}

} // namespace

// Import calls this before it reads a row, so a mapping that cannot work gives one message instead
// of one for every row.
QString TExcelMapping::Problem(const TBank &bank) const
{
    // Columns count from 1, and 0 means not mapped.
    if (Columns[efQuestionText] <= 0)
        return ImportQuestionLabel() + QStringLiteral(" Text is not mapped to a column: there is nothing to import.");
    // Without a column for it, a single-answer question takes the fixed answer, which must be one of its items.
    QString problem;
    VisitEveryStyleClass(
        Style,
        [&](TStyleClass<TSCAQuestion>) {
            QString why;
            // No question exists yet, so the bank's default number of items stands in for the real
            // one, raised to at least 1. ReadRow checks the fixed answer again against the items
            // the question ends up with.
            if (Columns[efCorrectAnswer] <= 0 &&
                !TExcelValueRules::Answer(FixedAnswer, bank.ItemNumbering(), std::max(bank.DefaultNoItems(), 1), why))
                problem = Defaults->CorrectLabel + QStringLiteral(" Invalid: ") + why + QLatin1Char('.');
        },
        TNothingFor<TStyleClass<TMTFQuestion>, TStyleClass<TSTFQuestion>, TStyleClass<TEMQuestion>,
                    TStyleClass<TEssayQuestion>, TStyleClass<TSWAQuestion>, TStyleClass<TOSCEStation>>{});
    return problem;
}

TExcelImport::TExcelImport(TBank &bank, int category) : fBank(bank), fCategory(category) {}

// Works in three stages: formulas without a value are looked for first, then the fields and items
// are filled, then missing answers are sorted into notes or findings. Most bad cells do not stop
// it, so the user gets the row's faults together. After false the question may be half filled and
// must be dropped.
bool TExcelImport::ReadRow(const TSheetCells &cells, int row, const TExcelMapping &m, TQuestion &q,
                           QStringList &findings, QStringList &notes)
{
    QList<TCellFinding> unanswered;
    const QString label = ImportQuestionLabel();
    const auto column = [&](TExcelField field) { return m.Columns[size_t(field)]; };
    // Mapped columns count from 1 and the sheet's cells from 0: column 3 reads index 2. An
    // unmapped column reads as empty text.
    const auto text = [&](int col) { return col > 0 ? cells.Text(row, col - 1).trimmed() : QString(); };
    const auto field = [&](TExcelField f) { return text(column(f)); };
    // Rows are shown counted from 1, so index 4 is reported as row 5. Column 0, as for a fixed
    // answer, gives a message that names the row alone.
    const auto finding = [&](int col, const QString &why) {
        findings << (col > 0 ? TCellFinding{row + 1, col, why}.Message()
                             : QStringLiteral("Row %1: %2").arg(row + 1).arg(why));
    };

    // A formula whose value was never saved would come in as an empty cell: a missing text, a score of 0.
    std::vector<int> mapped(m.Columns.begin(), m.Columns.end());
    for (const TExcelItemMapping &im : m.Items)
        mapped.insert(mapped.end(), {im.Text, im.Feedback, im.NegFeedback, im.Answer});
    // unique drops neighbours only, hence the sort. Columns 3, 0, 5, 3 become 0, 3, 5, and a
    // column mapped to two fields is reported once.
    std::sort(mapped.begin(), mapped.end());
    mapped.erase(std::unique(mapped.begin(), mapped.end()), mapped.end());
    for (const int col : mapped) {
        if (col <= 0)
            continue;
        if (cells.IsUnreadFormula(row, col - 1))
            finding(col, QStringLiteral("the formula \"=%1\" was saved without its value (open and save the "
                                        "workbook in a spreadsheet program)")
                             .arg(cells.UnreadFormula(row, col - 1)));
    }
    // Leaves before the question is touched, since any value taken from such a row could be wrong.
    if (!findings.isEmpty())
        return false;

    q.SetDatabaseName(fBank.Directory());
    q.SetBankName(fBank.FileName());
    // A placeholder. If it is still there at the end, the question text supplies the title; the
    // comparison below must build the same string.
    q.SetTitle(QStringLiteral("New ") + label);
    q.SetStyle(m.Style);
    q.CreateQuestion(&fBank);
    q.SetStatus(qstActive);
    // 0 stands for no number yet; the row's own number replaces it when that column is mapped.
    q.SetNumber(0);
    QString titleCandidate;
    bool categoriesUntouched = true;

    if (column(efQuestionNo) > 0)
        q.SetNumber(TExcelValueRules::QuestionNumber(field(efQuestionNo)));
    if (column(efTitle) > 0)
        q.SetTitle(field(efTitle));
    if (column(efSynopsis) > 0)
        q.SetSynopsis(field(efSynopsis));
    const TExcelField levels[] = {efCourse, efSkill, efSubject, efObjective};
    void (TQuestion::*setLevel[])(const QString &) = {&TQuestion::SetCourse, &TQuestion::SetSkill,
                                                      &TQuestion::SetSubject, &TQuestion::SetObjective};
    // The level counts from 1 for LookUpObjective, the two arrays from 0, and they must keep the
    // same order: level 2 reads the efSkill column and calls SetSkill.
    for (int level = 1; level <= 4; ++level)
        if (column(levels[level - 1]) > 0) {
            const QString value = field(levels[level - 1]);
            (q.*setLevel[level - 1])(value);
            LookUpObjective(q, fBank, level, value);
        }
    if (column(efCrossRef) > 0)
        q.SetCrossRef(field(efCrossRef));
    if (column(efStatus) > 0)
        q.SetUserStatusString(field(efStatus));
    // The status is active from above, so a cell that does not say omitted leaves it so.
    if (column(efOmit) > 0 && TExcelValueRules::Omitted(field(efOmit)))
        q.SetStatus(qstOmit);
    // One cell can hold several paths, one a line, so the untrimmed text is split rather than read
    // through field.
    if (column(efCategory) > 0)
        for (const QString &path : TExcelValueRules::Lines(cells.Text(row, column(efCategory) - 1))) {
            const int number = ImportCategoryPath(fBank.FileName(), path);
            // Goes on with the next path, so that every bad one in the cell is reported; the
            // finding still rejects the row.
            if (number < 0) {
                finding(column(efCategory), QStringLiteral("the category \"%1\" cannot be made").arg(path));
                continue;
            }
            if (q.Categories().IndexOf(QString::number(number)) >= 0)
                continue;
            // The first number to get this far replaces the categories the question already held,
            // and later ones join it: 7 and then 9 leaves both.
            if (categoriesUntouched)
                q.Categories().Clear();
            categoriesUntouched = false;
            q.Categories().Add(QString::number(number));
        }
    if (column(efKeywords) > 0)
        for (const QString &word : TExcelValueRules::Lines(cells.Text(row, column(efKeywords) - 1)))
            q.Keywords().Add(word);
    if (column(efComments) > 0)
        q.SetComments(field(efComments));
    if (column(efDocuments) > 0)
        q.SetDocuments(field(efDocuments));
    // One column fills both the creator and the writer code.
    if (column(efWriterCode) > 0) {
        q.SetCreator(field(efWriterCode));
        q.SetWriterCode(field(efWriterCode));
    }
    if (column(efStage2Ref) > 0)
        q.SetStage2Ref(field(efStage2Ref));
    if (column(efSyllabusQA) > 0)
        q.SetSyllabusQA(field(efSyllabusQA));
    if (column(efAccessNo) > 0)
        q.SetAccessNo(field(efAccessNo));
    if (column(efProofReadingQA) > 0)
        q.SetProofReadingQA(field(efProofReadingQA));
    if (column(efStructuralQA) > 0)
        q.SetStructuralQA(field(efStructuralQA));

    // The text in the default language is preferred, with the one under 0 as the fallback.
    // Everything below writes through this pointer, so having neither ends the row.
    TBaseQuestion *base = q.Text(Defaults->Language);
    if (!base)
        base = q.Text(0);
    if (!base) {
        findings << QStringLiteral("Row %1: the %2 has no text to fill.").arg(row + 1).arg(label);
        return false;
    }
    // Subtracts 1 without a check, so callers must first make sure the column is mapped. It passes
    // the cell's text untrimmed. The call for the question text also has titleCandidate filled,
    // for use as a title further down.
    const auto rich = [&](int col, const TFont &font, QString *first = nullptr) {
        return RichTextFromPlain(cells.Text(row, col - 1), font, first);
    };
    if (column(efQuestionText) > 0)
        base->SetText(rich(column(efQuestionText), Defaults->QuestionFont, &titleCandidate));
    if (column(efPosFeedback) > 0)
        base->SetFeedback(rich(column(efPosFeedback), Defaults->Font));
    if (column(efNegFeedback) > 0)
        base->SetNegFeedback(rich(column(efNegFeedback), Defaults->Font));

    for (TExcelField f : {efCorrectScore, efIncorrectScore, efVoidScore, efEbelScore, efPassMark}) {
        if (column(f) <= 0)
            continue;
        QString why;
        std::optional<double> value = TExcelValueRules::Score(cells.Cell(row, column(f) - 1), why);
        // Checked before the cast, because converting a double beyond float's range is undefined.
        // A score of 1e39 is a valid double but exceeds FLT_MAX, about 3.4e38, and is reported.
        if (value && std::fabs(*value) > FLT_MAX) {
            why = QStringLiteral("the score %1 is out of range").arg(field(f));
            value.reset();
        }
        // Goes on to the next score field, so two bad scores in a row are both named.
        if (!value) {
            finding(column(f), why);
            continue;
        }
        const float score = float(*value);
        // Only single correct answer and multiple true/false questions take scores; for the other
        // styles the value is checked and then dropped.
        VisitEveryStyle(
            *base, [&](TSCAQuestion &sca) { SetScore(sca, f, score); },
            [&](TMTFQuestion &mtf) { SetScore(mtf, f, score); },
            TNothingFor<TSTFQuestion, TEMQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    }

    for (size_t n = 0; n < m.Items.size(); ++n) {
        const TExcelItemMapping &im = m.Items[n];
        // Adds items until index n exists. With four items and six mapped, n = 4 makes the fifth,
        // numbered 5 because item numbers count from 1.
        while (base->Items().size() <= n) {
            std::unique_ptr<TCustomItem> item = base->NewItem();
            item->CreateItem(int(base->Items().size()) + 1);
            base->Items().push_back(std::move(item));
        }
        TCustomItem *item = base->GetItem(int(n));
        // A blank cell leaves the item's text as it was made; the two feedback fields follow the
        // same rule.
        if (im.Text > 0 && !text(im.Text).isEmpty())
            item->SetText(rich(im.Text, Defaults->ItemFont));
        if (im.Feedback > 0 && !text(im.Feedback).isEmpty())
            item->SetFeedback(rich(im.Feedback, Defaults->Font));
        if (im.NegFeedback > 0 && !text(im.NegFeedback).isEmpty())
            item->SetNegFeedback(rich(im.NegFeedback, Defaults->Font));
        // Named as the column mapping's tabs name the items; a bank that numbers them with nothing letters them.
        const auto itemName = [&](size_t index) {
            const QString shown = NumberString(fBank.ItemNumbering(), int(index) + 1);
            // Index 2 is shown as C when the numbering gives no text.
            return shown.isEmpty() ? QString(QChar(char16_t(u'A' + index))) : shown;
        };
        VisitSomeStyles(*base, [&](TMTFQuestion &mtf) {
            TMTFItem *tf = mtf.MTFItem(int(n));
            if (!tf)
                return;
            // Without an answer column the mapping's fixed value goes to this item in every row.
            if (im.Answer <= 0) {
                tf->SetAnswer(im.FixedAnswer);
                return;
            }
            const QString cell = text(im.Answer);
            // Held back rather than reported at once, because whether a missing answer rejects the
            // row is decided after all the items are read.
            if (cell.isEmpty()) {
                // An item left out of the row needs no answer.
                if (im.Text > 0 && !text(im.Text).isEmpty())
                    unanswered << TCellFinding{row + 1, im.Answer,
                                               QStringLiteral("item %1 has no correct answer").arg(itemName(n))};
            } else if (const auto answer = TExcelValueRules::TrueFalseAnswer(cell)) {
                tf->SetAnswer(*answer);
            } else if (const auto fixed = TExcelValueRules::FixedTrueFalseAnswer(cell)) {
                tf->SetAnswer(*fixed);
            } else {
                finding(im.Answer, QStringLiteral("\"%1\" is neither true nor false").arg(cell));
            }
        });
    }
    // The question has the items the mapping has tabs for: the bank's default number made the rest, and they would
    // come in empty.
    if (!m.Items.empty())
        while (base->Items().size() > m.Items.size())
            base->Items().pop_back();
    // Runs after the surplus items are removed, so the answer is checked against the final count:
    // with three mapped items and a bank default of five, that is 3.
    VisitSomeStyles(*base, [&](TSCAQuestion &sca) {
        const int col = column(efCorrectAnswer);
        QString why;
        const auto answer = TExcelValueRules::Answer(col > 0 ? text(col) : m.FixedAnswer, fBank.ItemNumbering(),
                                                     int(sca.Items().size()), why);
        // An empty answer cell counts as missing and may be let through below. A cell that names
        // no item, or a fixed answer that does not fit, rejects the row.
        if (answer)
            sca.SetAnswer(*answer);
        else if (col > 0 && text(col).isEmpty())
            unanswered << TCellFinding{row + 1, col, why};
        else
            finding(col, why);
    });
    // A missing answer is never made up: the question comes in without it only as the editor saves one.
    for (const TCellFinding &f : unanswered)
        if (ImportKeepsQuestionWithoutAnswer())
            notes << f.Message() + QStringLiteral("; the %1 was imported without it.").arg(label);
        else
            findings << f.Message();
    if (Defaults->CopyFeedback)
        CopyItemFeedback(*base);
    // A question left without any category goes to the one chosen for the import.
    if (q.Categories().Count() == 0)
        q.Categories().Add(QString::number(fCategory));
    // The question text becomes the title when the placeholder was never replaced or when the
    // settings prefer it, but an empty candidate never overwrites a title.
    if ((q.Title() == QStringLiteral("New ") + label || Defaults->QuestionTitleFromQuestionText()) &&
        !titleCandidate.isEmpty())
        q.SetTitle(titleCandidate);
    q.SetChanger(QStringLiteral("Import"));
    q.SetChangedDate(Date());
    q.AddChange(QStringLiteral("Import"), label + QStringLiteral(" imported from Excel spreadsheet."));
    // Any finding from any step rejects the whole row; notes do not count.
    return findings.isEmpty();
}

// Returns true only for a question that was saved. False means the row was skipped or the question
// is locked, and Import then leaves its notes out.
bool TExcelImport::SaveRow(TQuestion &q, int row)
{
    const QString label = ImportQuestionLabel();
    bool overwrite = false;
    if (ImportedNumberExists(fBank.FileName(), q.Number())) {
        const TPromptAnswer answer = OverwriteAnswer(Prompts, fOverwrite, q.Number(), true);
        // Cancel merely leaves this row out here; Import ends the run when it asks Prompts before
        // the next row.
        if (answer == TPromptAnswer::Skip || answer == TPromptAnswer::SkipToAll || answer == TPromptAnswer::Cancel)
            return false;
        overwrite = IsYes(answer);
        // The lock matters only when the stored question would be replaced. Saving under a new
        // number does not touch it.
        if (overwrite && TLock::IsLocked(dmTHADOData->dbADOMain, QStringLiteral("qn"), q.LockObject())) {
            fProblems << QStringLiteral("Row %1: %2 %3 is in use by another user and was not overwritten.")
                             .arg(row + 1)
                             .arg(label)
                             .arg(q.Number());
            return false;
        }
        // Refusing to overwrite differs from skipping: the row is still saved, as a new question
        // with its number cleared.
        if (!overwrite)
            q.SetNumber(0);
    }
    if (Prompts)
        // A question whose number was taken gets its own only when it is saved.
        Prompts->Progress(q.Number() > 0
                              ? QStringLiteral("Saving ") + label + QLatin1Char(' ') + QString::number(q.Number())
                              : QStringLiteral("Saving ") + label + QStringLiteral(", Please Wait..."));
    SaveImportedQuestion(q, fBank.FileName(), overwrite);
    // Read after the save, since a question that came in with 0 has its number only from then on.
    fImported << q.Number();
    Defaults->Audit(Format(QStringLiteral("%s %d imported to %s '%s' from Excel file"),
                           {label, q.Number(), Defaults->BankLabel, fBank.Name()}),
                    fBank.FileName(), 0);
    return true;
}

namespace
{
// Looks from fromRow, that row included, to the end of the sheet. A formula without a saved value
// reads as empty text, so it is asked for separately.
bool HoldsAnything(const TSheetCells &cells, int fromRow)
{
    for (int row = fromRow; row < cells.RowCount(); ++row)
        for (int column = 0; column < cells.ColumnCount(); ++column)
            if (!cells.Text(row, column).trimmed().isEmpty() || cells.IsUnreadFormula(row, column))
                return true;
    return false;
}
} // namespace

// True means the rows were gone through, not that all were imported: rejected and skipped rows are
// told by Problems and Imported. Neither list is cleared here, so a second run on the same object
// adds to them.
bool TExcelImport::Import(const TSheetCells &cells, const TExcelMapping &mapping, TDateTime workbookDate)
{
    const QString problem = mapping.Problem(fBank);
    if (!problem.isEmpty()) {
        fProblems << problem;
        return false;
    }
    // An answer given for all rows holds for one run only.
    fOverwrite.Reset();
    // Damage is reported ahead of the row messages and does not stop the import.
    if (!cells.Damage().isEmpty())
        fProblems << QStringLiteral("The workbook is damaged: %1; only the rows that could be read were imported.")
                         .arg(cells.Damage());
    // With names in the first row, reading starts at index 1, which messages call row 2.
    for (int row = mapping.NamesInFirstRow ? 1 : 0; row < cells.RowCount(); ++row) {
        // A formula without a value in column A counts as content, so it does not end the import
        // as a blank cell would.
        if (cells.Text(row, 0).trimmed().isEmpty() && !cells.IsUnreadFormula(row, 0)) {
            // The rows from here on are not read; when they hold anything (below a cell merged down, after a blank
            // row), that is said rather than left for the user to find out.
            if (HoldsAnything(cells, row))
                fProblems << QStringLiteral("Row %1 has nothing in column A, where the import ends: it and the rows "
                                            "below it were not imported.")
                                 .arg(row + 1);
            break;
        }
        // Rows saved before the cancellation stay in the bank and in fImported.
        if (Prompts && Prompts->Cancelled())
            return false;
        TQuestion q;
        QStringList findings, notes;
        q.SetCreatedDate(workbookDate);
        const bool ok = ReadRow(cells, row, mapping, q, findings, notes);
        // Set again because ReadRow calls CreateQuestion in between; the workbook's date is the
        // one that must stand when the question is saved.
        q.SetCreatedDate(workbookDate);
        if (!ok) {
            fProblems << findings;
            fProblems << QStringLiteral("Row %1 was not imported.").arg(row + 1);
            // A rejected row does not hold up the ones after it.
            continue;
        }
        try {
            if (SaveRow(q, row))
                fProblems << notes;
        } catch (const std::exception &e) {
            fProblems << QStringLiteral("Row %1 could not be saved: %2").arg(row + 1).arg(QString::fromUtf8(e.what()));
            // The row is put on record first, then the exception goes on to the caller and ends
            // the run. Unlike a bad cell, a failed save is not passed over.
            throw;
        }
    }
    return true;
}
