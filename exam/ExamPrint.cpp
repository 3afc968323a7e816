/*
 * Prints or exports one version of an examination in two steps. Open loads the examination and
 * refuses one in use, and Run then hands the output options to a TWalk that lives for that one
 * call. The walk goes through the stored positions in order, joins neighbouring rows of the same
 * bank question into one run, and writes each run to the rich text report, the QTI text or the
 * per-style lists. The delivery for the chosen device follows. Results and messages gather in the
 * outcome, while the options carry the running question number from one question to the next.
 */
#include "exam/ExamPrint.h"

#include "bankui/ExportStaging.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "document/OvRichEdit.h"
#include "document/PrintDefs.h"
#include "document/QuestionStyleList.h"
#include "document/RichEditReportBuilder.h"
#include "exam/ExamMessages.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/Item.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleVisitor.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "model/exam/ExamStore.h"
#include "richtext/QTITools.h"
#include "shell/MainFormIntf.h"
#include "util/CsvFile.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"
#include "util/SysUtils.h"
#include "util/ZipAdapter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace
{

QString ExamLabel()
{
    return Defaults->ExamLabel;
}

QString NotPrinted(int examNo)
{
    return ExamLabel() + QStringLiteral(" ") + QString::number(examNo) + QStringLiteral(" could not be printed.");
}

// The devices whose output is the rich text report itself. sodFile belongs here because it saves
// that same report; sodExport and sodExcel have deliveries of their own.
bool PrintKind(TOvOutputDevice device)
{
    return device == sodPreview || device == sodPrinter || device == sodFile;
}

QString StatusVerb(TOvOutputDevice device)
{
    switch (device) {
    case sodPreview:
        return QStringLiteral("Preparing ");
    case sodPrinter:
        return QStringLiteral("Printing ");
    case sodFile:
        return QStringLiteral("Writing ");
    default:
        return QStringLiteral("Exporting ");
    }
}

// The page rectangle is put back to the one Run took from the still empty report, and the page
// number is moved on by hand, so each page break has to come through here.
void NewPage(TOvRichEdit &report, const TReportOptions &options)
{
    report.AddLine(QStringLiteral("<<New Page>>"));
    report.SetPageRect(options.PrinterRect);
    report.SetPageNumber(report.PageNumber() + 1);
}

// The chosen items of a multiple true/false or extended-matching question marked for the report; without a
// choice every item is. True when a choice was made.
bool MarkChosenItems(TBaseQuestion &text, const TExamQn &qn, TQuestionStyle style)
{
    const int count = int(text.Items().size());
    bool chosen = false;
    // Chosen item numbers index the question's items directly. One that matches no item is skipped
    // without counting as a choice, so if none matches, the loop below selects every item.
    if (!QuestionStyleTraits(style).ItemsAreExamQuestions) {
        for (const auto &examItem : qn.ExamItems())
            if (auto *item = dynamic_cast<TItem *>(text.GetItem(examItem->ItemNo())); item) {
                item->SetExamStatus(estSelected);
                chosen = true;
            }
    } else {
        // The stems were loaded limited to the run's items already.
        chosen = const_cast<TExamQn &>(qn).ItemList().Count() > 0;
    }
    // Where the items are examination questions themselves, each loaded item is marked even after
    // a choice, because the load has already left out the others.
    if (!chosen || QuestionStyleTraits(style).ItemsAreExamQuestions)
        for (int i = 0; i < count; ++i)
            if (auto *item = dynamic_cast<TItem *>(text.GetItem(i)))
                item->SetExamStatus(estSelected);
    return chosen;
}

// Gives a useful count only after MarkChosenItems has set the statuses. WriteRun uses it to move
// the question number on.
int ChosenCount(const TBaseQuestion &text)
{
    int n = 0;
    for (int i = 0; i < int(text.Items().size()); ++i)
        if (auto *item = dynamic_cast<const TItem *>(text.GetItem(i)); item && item->ExamStatus() == estSelected)
            ++n;
    return n;
}

// Section names are free text placed inside a double-quoted XML attribute, so quotes, ampersands
// and angle brackets must be escaped; A & B becomes A &amp; B.
QString Attr(const QString &value)
{
    return value.toHtmlEscaped();
}

// One bank question that could not be loaded: its first shown position and where it should come from.
struct TMissing {
    int Shown;
    QString Bank;
    int Number;
};

} // namespace

// The walk of one version, with what it has written so far.
class TExamVersionPrint::TWalk
{
public:
    // Keeps references into the print object and dereferences its examination, so it may be built
    // only after Open has succeeded and must not outlive that object.
    TWalk(TExamVersionPrint &print) : fRequest(print.fRequest), fExam(*print.fExam), fOutcome(print.fOutcome) {}
    void Run(const TReportOptions &chosen);

private:
    // True when the output is handed on as a complete set: a QTI export or any forced mode. One
    // question that cannot be loaded then stops the whole output, whereas an ordinary print leaves
    // it out with a warning.
    bool Delivery() const { return fOptions.OutputDevice == sodExport || fRequest.Forced != foNone; }
    // Writes the run the examination question stands on; false when its bank question could not be loaded.
    bool WriteRun(TExamQn &qn);
    void OpenSection(int section);
    void CloseSection();
    bool DeliverPrint();
    bool DeliverQti();
    bool DeliverCsv();
    void ReportMissing();

    TExamPrintRequest &fRequest;
    TExam &fExam;
    TPrintOutcome &fOutcome;
    // The walk's own copy, changed from question to question: bank name and row, question number
    // and item selection are all passed on through it.
    TReportOptions fOptions;
    std::unique_ptr<TOvRichEdit> fReport;
    TQuestionStyleList fLists;
    // fDeferred collects texts that the questions' export holds back. They join fQti at the end of
    // each section for weSubject, or after the last section for weFormal.
    TQTIStringList fQti, fDeferred;
    // Section names in order of first appearance, their index being the section number. Index 0 is
    // the nameless section, ready for questions without a section name.
    QStringList fSections{QString()};
    int fOpenSection = -1; // the section last written; -1 none open
    // Removed with its contents when the walk ends, so whatever is to be kept must have been
    // delivered by then.
    QTemporaryDir fWork{RunWorkFolderTemplate()};
    QString fQtiBase;      // the work folder's file the QTI texts and pictures are named after
    QString fPictureError; // the first picture of the QTI texts that could not be written
    QStringList fPictures; // written beside it, zipped with it
    std::vector<TMissing> fMissing;
    // Each bank's row as the walk first came to the bank; none for one that could not be read.
    std::map<QString, std::shared_ptr<TCustomBank>> fBankRows;
    // Bank and number of the last question that loaded in full; WriteRun also compares the bank to
    // see when the bank name in the options has to change.
    int fPrevBankQnNo = -1;
    QString fPrevBank;
    // Questions written so far. It decides whether a page break goes before the next one, so a
    // question that failed to load must not count.
    int fWritten = 0;
};

// Defined here and not in the header, because destroying or moving the report pointer needs the
// complete TOvRichEdit, which the header only declares.
TPrintOutcome::TPrintOutcome() = default;
TPrintOutcome::~TPrintOutcome() = default;
TPrintOutcome::TPrintOutcome(TPrintOutcome &&) noexcept = default;
TPrintOutcome &TPrintOutcome::operator=(TPrintOutcome &&) noexcept = default;

// The request is kept by reference: it must outlive this object, and a run may write back to it,
// as the CSV delivery does with OutputFile.
TExamVersionPrint::TExamVersionPrint(TExamPrintRequest &request) : fRequest(request) {}

// Defined here because TExam is only declared in the header and its pointer cannot be destroyed
// there.
TExamVersionPrint::~TExamVersionPrint() = default;

bool TExamVersionPrint::Open()
{
    fRequest.LastPrintCancelled = false;
    if (fRequest.ExamNo < 1)
        return false;
    try {
        fExam = TExamStore().Load(fRequest.ExamNo);
    } catch (const std::exception &e) {
        fOutcome.Failure(NotPrinted(fRequest.ExamNo), e);
        return false;
    }
    if (!fExam)
        return false;
    if (fExam->InUse()) {
        fOutcome.Note(QStringLiteral("Cannot print ") + ExamLabel() +
                          QStringLiteral(".\nIt is currently in use by someone else."),
                      TPromptKind::Warning);
        // Dropping the examination makes a later Run return false at once; Exam must not be called
        // after this.
        fExam.reset();
        return false;
    }
    return true;
}

bool TExamVersionPrint::Run(const TReportOptions &options)
{
    if (!fExam)
        return false;
    try {
        // The walk is a temporary, so its work folder is already gone when this statement ends. A
        // report for the window survives because the delivery has moved it into the outcome.
        TWalk(*this).Run(options);
    } catch (const std::exception &e) {
        SetMainStatus(QString());
        fOutcome.Done = false;
        // A report left from a walk that failed must not be shown, so it is dropped along with the
        // Done flag.
        fOutcome.Report.reset();
        fOutcome.Failure(NotPrinted(fRequest.ExamNo), e);
    }
    return fOutcome.Done;
}

// Works in fixed stages: settle the target, read the version's rows, write the heading, walk the
// runs, then deliver. An early return leaves Done unset by this walk and the reason in a note.
void TExamVersionPrint::TWalk::Run(const TReportOptions &chosen)
{
    const QString label = ExamLabel();
    fOptions = chosen;
    fOptions.ExamPrint = true;
    // The request's file replaces the one in the options for a forced CSV or VUE export only on
    // the Excel device, but for forced rich text and Varel on any device.
    if (fOptions.OutputDevice == sodExcel && !fRequest.OutputFile.isEmpty() &&
        (fRequest.Forced == foCSV || fRequest.Forced == foVUE))
        fOptions.FileName = fRequest.OutputFile;
    if ((fRequest.Forced == foRichText || fRequest.Forced == foVarel) && !fRequest.OutputFile.isEmpty())
        fOptions.FileName = fRequest.OutputFile;
    const TOvOutputDevice device = fOptions.OutputDevice;
    fOutcome.Device = device;
    // Checked before any reading, so a bad target costs no walk. A name such as .rtf is refused
    // too, since nothing stands before its last dot.
    if (device != sodPreview && device != sodPrinter) {
        const QFileInfo target(fOptions.FileName);
        if (fOptions.FileName.trimmed().isEmpty() || target.fileName().trimmed().isEmpty() ||
            target.completeBaseName().trimmed().isEmpty() || !target.absoluteDir().exists()) {
            fOutcome.Note(QStringLiteral("Cannot creating file: ") + fOptions.FileName +
                              QStringLiteral("\r\nThe folder does not exist or the name is empty."),
                          TPromptKind::Error);
            return;
        }
    }

    auto rows = TExamStore().VersionTable(fRequest.ExamNo, fRequest.Version);
    if (rows->IsEmpty()) {
        // Versions are stored from -1 but shown from 1: the working copy, -1, reads as version 1,
        // and stored version 0 as version 2.
        fOutcome.Note(Format(QStringLiteral("%s %d version %d has no %ss to print."),
                             {label, fExam.ExamNo(), fRequest.Version + 2, QuestionLabelText()}),
                      TPromptKind::Warning);
        return;
    }
    SetMainStatus(QStringLiteral("Opening ") + label + QStringLiteral(". Please Wait..."));
    // qn works on this same record set through a plain pointer. Each FindExamQn therefore also
    // moves the row that the walk reads through rows, and rows must live longer than qn.
    TExamQn qn(rows.get());
    qn.SetCurrentExam(&fExam);
    qn.SetExamNo(fExam.ExamNo());
    // The version's bank questions are read in sets, a bank at a time, as the walk comes to them.
    TQuestionSets sets(llAll);
    // Every bank question is announced before the walk starts, so that a set can cover all that is
    // needed from a bank. This leaves the rows at their end; FindExamQn places them again.
    for (rows->First(); !rows->Eof(); rows->Next())
        sets.Add(rows->FieldByName(QStringLiteral("bankname"))->AsString(),
                 rows->FieldByName(QStringLiteral("bankqnno"))->AsInteger());
    qn.SetQuestionSets(&sets);

    fOptions.SequentialItems = fRequest.Forced == foVarel || ExamOfItemStyle(fExam.Style()) ||
                               (fOptions.ExamQnNo && fOptions.ExamVariableItems && fExam.ItemsPerQn() < 0);
    // Made for every device, as the export to the per-style lists takes a report too. It stays
    // hidden while it is being filled.
    fReport = std::make_unique<TOvRichEdit>(nullptr);
    fReport->setVisible(false);
    // Taken while the report is still empty; NewPage restores this rectangle for each later page.
    fOptions.PrinterRect = fReport->PageRect();

    if (PrintKind(device)) {
        TRichEditReportBuilder heading(*fReport, fOptions);
        // The break after the heading is made here because WriteRun puts none before the first
        // question.
        if (fExam.PrintToFile(heading, fOptions) && fOptions.ExamQnNewPage)
            NewPage(*fReport, fOptions);
    } else if (device == sodExport) {
        if (!fWork.isValid()) {
            SetMainStatus(QString());
            fOutcome.Note(QStringLiteral("Cannot creating file: ") + fOptions.FileName, TPromptKind::Error);
            return;
        }
        SetMainStatus(QStringLiteral("Exporting ") + label + QStringLiteral(". Please Wait..."));
        // The texts and pictures are made in a folder of their own, named after the target's base name.
        const QString base = QFileInfo(fOptions.FileName).fileName().section(QLatin1Char('.'), 0, 0);
        fQtiBase = fWork.filePath(base + QStringLiteral(".xml"));
        TReportOptions qtiOptions = fOptions;
        qtiOptions.FileName = fQtiBase;
        fExam.PrintToExport(fQti, qtiOptions);
    }

    fOptions.QnNumbering = fExam.QnNumbering();
    fOptions.QnSeparator = fExam.QnSeparator();
    // Holds the last number used, not the next one. With a start at 1 it is 0 here, and the first
    // question gets 0 + 1.
    fOptions.EMQnNumber = fExam.StartQn() - 1;

    // The chosen items of the version's questions, read together.
    const QHash<int, std::vector<int>> itemsOf =
        TExamQn::ReadItemNumbers(rows->Connection(), fExam.ExamNo(), fRequest.Version);
    // Positions are tried one after the other from 1, and the walk ends at the first one that is
    // not found.
    int number = TExamItem::StoredNumber(fRequest.Version, 1);
    while (qn.FindExamQn(fExam.ExamNo(), number, fRequest.Version)) {
        // The same qn serves every run, so the stems gathered for the previous one must go before
        // this run's rows add theirs.
        qn.ItemList().Clear();
        qn.StemTitles().clear();
        qn.LoadFromFile(eqoSubtests);
        qn.TakeItemNumbers(itemsOf);
        // Taken before the inner loop moves the number on, so that messages name the first
        // position of the run.
        const int firstShown = fExam.GetExamQnNo(ExamKey::Position(number));
        const QString bank = qn.BankName();
        const int bankQnNo = qn.BankQnNo();
        // The rows that place the same bank question one after the other are one run; the first row's
        // sub-tests and chosen items stand for it.
        for (;;) {
            // Stems are stored from 1 and listed from 0: a bankitemno of 3 adds item 2 with its
            // title. Zero or less means the row names no stem.
            if (const int stem = rows->FieldByName(QStringLiteral("bankitemno"))->AsInteger(); stem > 0) {
                qn.ItemList().Add(QString::number(stem - 1));
                qn.StemTitles().insert(stem - 1, rows->FieldByName(QStringLiteral("title"))->AsString());
            }
            ++number;
            if (!qn.FindExamQn(fExam.ExamNo(), number, fRequest.Version))
                break;
            // Leaves with number on the first row of the next run, which the outer loop then finds
            // again. Bank names are compared without regard to case.
            if (rows->FieldByName(QStringLiteral("bankqnno"))->AsInteger() != bankQnNo ||
                rows->FieldByName(QStringLiteral("bankname"))->AsString().compare(bank, Qt::CaseInsensitive) != 0)
                break;
        }
        SetMainStatus(StatusVerb(device) + QuestionLabelText() + QLatin1Char(' ') + QString::number(firstShown) +
                      QStringLiteral(". Please Wait..."));
        if (bankQnNo == fPrevBankQnNo && bank.compare(fPrevBank, Qt::CaseInsensitive) == 0)
            continue;
        if (!WriteRun(qn)) {
            fMissing.push_back({firstShown, bank, bankQnNo});
            // A delivery is already lost at the first missing question, while a print goes on so
            // that the warning can list them all.
            if (Delivery())
                break;
        }
    }

    if (!fMissing.empty()) {
        ReportMissing();
        if (Delivery()) {
            SetMainStatus(QString());
            return;
        }
    }
    bool ok = false;
    if (PrintKind(device))
        ok = DeliverPrint();
    else if (device == sodExport)
        ok = DeliverQti();
    else if (device == sodExcel)
        ok = DeliverCsv();
    fOutcome.Done = ok;
}

// Loads one bank question, numbers and labels it from the options and the examination, writes it
// for the device and moves the counters on. False means that the question or its text in the
// current language is not there, and the caller lists it as missing.
bool TExamVersionPrint::TWalk::WriteRun(TExamQn &qn)
{
    // A bank's row is read once for the walk, however its questions take turns with other banks': the question's
    // load, its report and its export take their default scores from it. One that cannot be read is left to the
    // question's own load, which tells the question apart as missing.
    const QString bankKey = qn.BankName().trimmed().toUpper();
    auto row = fBankRows.find(bankKey);
    if (row == fBankRows.end()) {
        std::shared_ptr<TCustomBank> read;
        try {
            read = ReadSharedBankRow(qn.BankName());
        } catch (const std::exception &) {
        }
        // A failed read is stored as an empty entry, so the bank is not tried again for each of
        // its questions.
        row = fBankRows.emplace(bankKey, std::move(read)).first;
    }
    // (The walk's rows are never the question's own to read into.)
    qn.SetCurrentBank(row->second.get());
    fOptions.BankRow = row->second;
    TQuestion question;
    if (!qn.GetFullQn(&question))
        return false;
    fPrevBankQnNo = qn.BankQnNo();
    const bool bankChanged = qn.BankName().compare(fPrevBank, Qt::CaseInsensitive) != 0;
    fPrevBank = qn.BankName();
    const TQuestionStyle style = question.Style();
    TBaseQuestion *text = question.Text(Defaults->Language);
    if (!text)
        return false;
    if (QuestionStyleTraits(style).ItemsAreExamQuestions) {
        question.SetCurrentItem(-1);
        VisitSomeStyles(*text, [&](TEMQuestion &em) { em.SetQnNumbering(fOptions.QnNumbering); });
    }
    if (bankChanged) {
        if (TCustomBank *bank = qn.CurrentBank())
            fOptions.BankName = bank->Name().isEmpty() ? qn.BankName() : bank->Name();
        else
            fOptions.BankName = qn.BankName();
    }
    fOptions.BankNo = qn.BankQnNo();
    if (fOptions.ExamQnNo)
        question.SetNumber(fOptions.EMQnNumber + 1);
    // Numbering chosen with the output format goes before the examination's own.
    if (fOptions.Format) {
        text->SetItemNumbering(fOptions.Format->ItemStyle);
        text->SetItemSeparator(fOptions.Format->ItemSeparator);
    } else {
        text->SetItemNumbering(fExam.ItemNumbering());
        text->SetItemSeparator(fExam.ItemSeparator());
    }
    QString sectionName = question.Skill();
    const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
    // Sections normally follow the question's skill. Under weSubject, a question whose items are
    // examination questions is grouped by its title instead.
    if (traits.ItemsAreExamQuestions && fExam.VarelStyle() == weSubject)
        sectionName = question.Title();
    int section = fSections.indexOf(sectionName);
    if (section < 0) {
        fSections << sectionName;
        section = int(fSections.size()) - 1;
    }
    // The options last from one question to the next, so a selection made for the previous
    // question has to be cleared.
    fOptions.ItemsSelected = false;
    if (traits.ItemsChosenPerExam) {
        const bool chosen = MarkChosenItems(*text, qn, style);
        if (traits.ItemsAreExamQuestions && chosen)
            fOptions.ItemsSelected = true;
    }
    const TOvOutputDevice device = fOptions.OutputDevice;
    if (PrintKind(device)) {
        // Each question after the first on a page of its own; a question left out leaves no empty page.
        if (fOptions.ExamQnNewPage && fWritten > 0)
            NewPage(*fReport, fOptions);
        question.PrintToFile(*fReport, fOptions);
    } else if (device == sodExport) {
        if (QuestionStyleTraits(style).QTI) {
            // A section stays open while neighbouring questions share it. The old one must be
            // closed before the new one opens, as the closing also writes its deferred texts and
            // restores the level.
            if (section != fOpenSection) {
                CloseSection();
                OpenSection(section);
            }
            TReportOptions qtiOptions = fOptions;
            qtiOptions.FileName = fQtiBase;
            try {
                qn.PrintToExport(fQti, fDeferred, &fPictures, qtiOptions, &question);
            } catch (const EFCreateError &picture) {
                // A picture that could not be written: the package is not delivered, and the picture is named.
                if (fPictureError.isEmpty())
                    fPictureError = picture.Message();
            }
        }
    } else if (device == sodExcel) {
        // Only gathers rows by question style; the files themselves are written by DeliverCsv once
        // the walk is over.
        question.ExportToFile(*fReport, fLists, fOptions);
    }
    ++fWritten;
    const bool counting = fOptions.ExamQnNo || device == sodExport;
    // Moves on by as many numbers as the question used. From 4, a question with three items that
    // count separately leads to 7, so the next starts at 8; without counting, such a question sets
    // the number back to 0.
    if (traits.ItemsAreExamQuestions) {
        fOptions.EMQnNumber = counting ? fOptions.EMQnNumber + int(text->Items().size()) : 0;
    } else if (traits.ItemsChosenPerExam && fOptions.SequentialItems) {
        const int chosen = ChosenCount(*text);
        // Only the chosen items use up numbers; if none is marked, all items count.
        fOptions.EMQnNumber = counting ? fOptions.EMQnNumber + (chosen > 0 ? chosen : int(text->Items().size())) : 0;
    } else {
        ++fOptions.EMQnNumber;
    }
    return true;
}

// Leaves the level one deeper for the questions that follow; CloseSection takes that step back.
// Section 1 gets the ident S01.
void TExamVersionPrint::TWalk::OpenSection(int section)
{
    fQti.DoStartTag(QStringLiteral("section"),
                    Format(QStringLiteral("ident=\"S%2.2d\" title=\"%s\""), {section, Attr(fSections[section])}));
    ++fQti.Level;
    fQti.DoStartTag(QStringLiteral("sectionmetadata"), QString());
    ++fQti.Level;
    const bool feedback = fExam.Feedback() && fExam.VarelStyle() == weSubject;
    fQti.DoElement(QStringLiteral("qmd_feedbackavailable"), QString(),
                   feedback ? QStringLiteral("Yes") : QStringLiteral("No"));
    --fQti.Level;
    fQti.DoEndTag(QStringLiteral("sectionmetadata"));
    fOpenSection = section;
}

void TExamVersionPrint::TWalk::CloseSection()
{
    // Lets WriteRun call this before the very first section, and DeliverQti call it when no
    // section was written.
    if (fOpenSection < 0)
        return;
    --fQti.Level;
    // The deferred texts go in before the end tag, inside the section they belong to, and are
    // cleared so that the next section does not repeat them.
    if (fExam.VarelStyle() == weSubject) {
        fQti.AddStringList(fDeferred);
        fDeferred.Clear();
    }
    fQti.DoEndTag(QStringLiteral("section"));
    fOpenSection = -1;
}

// Puts all missing questions into one note, a line for each: an error when the output is refused,
// a warning when the rest is still printed.
void TExamVersionPrint::TWalk::ReportMissing()
{
    QString list;
    for (const TMissing &m : fMissing)
        list += Format(QStringLiteral("%s %d: %s %d of %s '%s'\r\n"),
                       {QuestionLabelText(), m.Shown, QuestionLabelText(), m.Number, Defaults->BankLabel, m.Bank});
    const QString head =
        Delivery()
            ? Format(QStringLiteral("%s %d was not exported: these %ss could not be loaded from their %s.\r\n\r\n"),
                     {ExamLabel(), fExam.ExamNo(), QuestionLabelText(), Defaults->BankLabel})
            : Format(QStringLiteral("These %ss could not be loaded from their %s and are left out:\r\n\r\n"),
                     {QuestionLabelText(), Defaults->BankLabel});
    fOutcome.Note(head + list, Delivery() ? TPromptKind::Error : TPromptKind::Warning);
}

bool TExamVersionPrint::TWalk::DeliverPrint()
{
    const TRect margins = ReportPageMargins(fOptions);
    fReport->SetShowPage(PaperWidths[fOptions.PaperSize], PaperHeights[fOptions.PaperSize], margins);
    // The questions are all written: the preview or print window that comes now is the user's, and a status
    // still naming the last question would say the program is busy behind it.
    SetMainStatus(QString());
    const TOvOutputDevice device = fOptions.OutputDevice;
    bool ok = true;
    // Moving the report leaves fReport empty, so nothing may use it afterwards. The window's owner
    // takes it from the outcome.
    if (device == sodPreview || device == sodPrinter) {
        // Shown by the window, after what the walk has to say.
        fOutcome.Report = std::move(fReport);
    } else {
        TPromptNote failure;
        ok = fReport->SaveWithMargins(fOptions.FileName, false, &failure);
        if (ok) {
            fOutcome.Written << fOptions.FileName;
            if (fRequest.Forced != foVarel)
                fOutcome.OfferToOpen = fOptions.FileName;
            Defaults->Audit(
                Format(QStringLiteral("%s %d exported to %s"), {ExamLabel(), fExam.ExamNo(), fOptions.FileName}),
                QString(), fExam.ExamNo());
        } else {
            fOutcome.Notes.push_back(failure);
        }
    }
    SetMainStatus(QString());
    return ok;
}

bool TExamVersionPrint::TWalk::DeliverQti()
{
    // The last section is still open when the walk ends, and the closing text of the examination
    // must come after its end tag.
    CloseSection();
    if (fExam.VarelStyle() == weFormal && !fDeferred.IsEmpty()) {
        // Under weFormal the deferred texts stand outside the sections, one level further out; the
        // level is restored for CloseExport.
        --fQti.Level;
        fQti.AddStringList(fDeferred);
        ++fQti.Level;
    }
    fExam.CloseExport(fQti, fOptions);
    const QFileInfo target(fOptions.FileName);
    const QString base = QFileInfo(fQtiBase).completeBaseName();
    QString error = fPictureError;
    bool ok = error.isEmpty();
    try {
        if (ok)
            SaveWholeFile(fQtiBase, fQti.Text().toUtf8(), fQtiBase);
    } catch (const std::exception &e) {
        ok = false;
        error = QString::fromUtf8(e.what());
    }
    // The package is built under a staging path for the target's folder and reaches its final name
    // only in Commit, so a zip that fails is not put in the target's place.
    TExportStaging staging(target.absolutePath());
    ok = ok && staging.IsValid();
    if (ok) {
        TFakeXceedZip zip;
        zip.SetZipFileName(staging.Path(target.fileName()));
        // Without paths the package holds bare file names and not the temporary folder's.
        zip.SetUsePaths(false);
        zip.FilesToProcess().Add(fQtiBase);
        for (const QString &picture :
             QDir(fWork.path()).entryList({base + QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            zip.FilesToProcess().Add(fWork.filePath(picture));
        ok = zip.Add() == 0;
        if (!ok)
            error = QStringLiteral("The zip file could not be written. ") + zip.Message();
    }
    QStringList moved;
    // Committed only when the text, the pictures and the zip all succeeded; the audit line and the
    // written file are recorded after that.
    if (ok)
        ok = staging.Commit(moved, error);
    if (!ok) {
        SetMainStatus(QString());
        fOutcome.Note(QStringLiteral("Cannot creating file: ") + fOptions.FileName +
                          (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error),
                      TPromptKind::Error);
        return false;
    }
    fOutcome.Written << fOptions.FileName;
    SetMainStatus(ExamLabel() + QStringLiteral(" written to file."));
    Defaults->Audit(Format(QStringLiteral("%s %d exported to QTI"), {ExamLabel(), fExam.ExamNo()}), QString(),
                    fExam.ExamNo());
    return true;
}

bool TExamVersionPrint::TWalk::DeliverCsv()
{
    const QStringList written =
        WriteStyleFiles(fLists, fOptions.FileName, QStringLiteral("Cannot creating file: "), fOutcome);
    SetMainStatus(QString());
    // WriteStyleFiles is given the outcome for its messages, so an empty list needs no further
    // note here.
    if (written.isEmpty())
        return false;
    if (fRequest.ExportedFiles)
        *fRequest.ExportedFiles << written;
    Defaults->Audit(Format(QStringLiteral("%s %d exported to Excel"), {ExamLabel(), fExam.ExamNo()}), QString(),
                    fExam.ExamNo());
    fOutcome.Written << written;
    // For a VUE export the request's OutputFile stays as it was, and neither an offer to open nor
    // a closing message is made.
    if (fRequest.Forced != foVUE) {
        fRequest.OutputFile = written.first();
        // Several styles can give several files; one is offered for opening only when it is the
        // sole one.
        if (written.size() == 1)
            fOutcome.OfferToOpen = written.first();
        if (!fRequest.HideCompletedDialog) {
            QString list;
            for (const QString &file : written)
                list += file + QStringLiteral("\r\n");
            fOutcome.Completed = QStringLiteral("Export Complete.\r\n\r\n") + list;
        }
    }
    return true;
}
