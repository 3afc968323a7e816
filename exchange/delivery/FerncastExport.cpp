/*
 * Turns one locked examination into the bytes of an exchange file and writes them to disk in a
 * single step at the end. Export first gathers the working copy's questions as TPlaced entries,
 * then builds the version maps, and only then the records. The per-style functions return the
 * style's own records with the file style, item count and feedback source, from which Export fills
 * the question record that goes in front of them. Master list, version maps and written records
 * are matched by place, so they must count alike. A stop is an exception that becomes the result's
 * error text.
 */
#include "exchange/delivery/FerncastExport.h"

#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/StyleVisitor.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQnList.h"
#include "model/exam/ExamStore.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/DateTime.h"
#include "util/OvPathFunctions.h"
#include "util/SysUtils.h"

#include <QFileInfo>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace
{

// Counts question records, not examination questions: 800 questions set item by item with 3 items
// each reach the limit exactly, and one more record is refused.
constexpr int MaxMasterEntries = 2400;
constexpr int MaxVersions = 10;

// Thrown when the export stops with a message of its own.
TH_DECLARE_EXCEPTION(EExportStopped, Exception)

// One exam question of the working copy with its bank question.
struct TPlaced {
    // Borrowed pointers: Qn comes from a TExamQnList, Question from the loaded or the caller's
    // list, Text from the question. An entry must not outlive those lists.
    TExamQn *Qn = nullptr;
    TQuestion *Question = nullptr;
    TBaseQuestion *Text = nullptr;
};

struct TContext {
    // Decides the purpose in the file header and whether EM questions go out as EMI records or as
    // SCA records.
    bool EMI = false;
    // The examination's style: one whose questions are items of another style sets those items one by one.
    TQuestionStyle ExamStyle = qsNone;
    TQuestionBankDefaults Bank;
};

// Whether the examination sets the question's items one by one, each as a question record of its own.
bool ItemsOneByOne(const TContext &c, const TPlaced &p)
{
    const TQuestionStyleTraits &traits = QuestionStyleTraits(p.Question->Style());
    return traits.HasItemStyle() && traits.ItemStyle == c.ExamStyle;
}

// The records a style writes for record k (from 0) of one exam question: the question record's style fields
// are set here, the style's own records returned in file order.
struct TStyleRecords {
    int FileStyle = 0;
    // Not the size of Records. An SCA question with 5 options has 7 records, namely the SCA
    // question, the void score and the options, but a NoOfItems of 5.
    int NoOfItems = 0;
    // Where the feedback comes from: an item, or the question text when none.
    const TCustomItem *FeedbackItem = nullptr;
    std::vector<TExchangeRecord> Records;
};

// The item rows an MTF question stands for: the exam's chosen items, or every item when none are chosen.
int MTFItemCount(const TPlaced &p)
{
    return p.Qn->ExamItemCount() > 0 ? p.Qn->ExamItemCount() : int(p.Text->Items().size());
}
int MTFItemIndex(const TPlaced &p, int k)
{
    // The chosen item's number serves as index into the question's items. With items 0 and 3
    // chosen, k = 1 gives 3; with none chosen it gives 1. k must be below MTFItemCount.
    return p.Qn->ExamItemCount() > 0 ? p.Qn->ExamItems()[size_t(k)]->ItemNo() : k;
}

TExchangeRecord ScaItem(int number, int itemNo, float score)
{
    TExchangeRecord r(rkSCAItem);
    r.SetInt("ExamQnNo", number);
    r.SetInt("ItemNo", itemNo);
    r.SetFloat("ItemScore", score);
    return r;
}

TExchangeRecord TfdQuestion(int number, float correct, float incorrect, float voidScore)
{
    TExchangeRecord r(rkTFDQuestion);
    r.SetInt("ExamQnNo", number);
    r.SetFloat("CorrectScore", correct);
    r.SetFloat("IncorrectScore", incorrect);
    r.SetFloat("VoidScore", voidScore);
    return r;
}

TExchangeRecord TfdItem(int number, int itemNo, int answer)
{
    TExchangeRecord r(rkTFDItem);
    r.SetInt("ExamQnNo", number);
    r.SetInt("ItemNo", itemNo);
    r.SetInt("Correct", answer);
    return r;
}

TExchangeRecord ScaQuestion(int number, int answer)
{
    TExchangeRecord r(rkSCAQuestion);
    r.SetInt("ExamQnNo", number);
    // The model counts answers from 1 and the file from 0, so answer 3 is written as 2.
    r.SetInt("CorrectAnswer", answer - 1);
    return r;
}

TStyleRecords WriteSCA(const TSCAQuestion &text, int number)
{
    TStyleRecords out;
    out.FileStyle = xsSCA;
    out.NoOfItems = int(text.Items().size());
    out.Records.push_back(ScaQuestion(number, text.Answer()));
    // Item number -1 carries the score for a void answer. It precedes the options and is left out
    // of NoOfItems.
    out.Records.push_back(ScaItem(number, -1, text.Void()));
    for (int i = 0; i < out.NoOfItems; ++i) {
        // An item that is not a TCustomItem is numbered by its place. The right option is found by
        // place and not by item number: Answer 2 gives the second option the correct score.
        const auto *item = dynamic_cast<const TCustomItem *>(text.Items()[size_t(i)].get());
        out.Records.push_back(
            ScaItem(number, item ? item->ItemNo() : i, i + 1 == text.Answer() ? text.Correct() : text.Incorrect()));
    }
    return out;
}

// Gives either one item, the one at place k, or all the item rows of the question; k matters only
// in the first case. Both start with the record that holds the scores.
TStyleRecords WriteMTF(const TMTFQuestion &text, const TContext &c, const TPlaced &p, int k, int number)
{
    TStyleRecords out;
    out.FileStyle = xsTFD;
    out.Records.push_back(TfdQuestion(number, text.Correct(), text.Incorrect(), text.Void()));
    auto answerOf = [&text](int index) {
        // A chosen item number may point at an item the question does not hold. That stops the
        // whole export rather than leaving a gap among the items.
        const TMTFItem *item = text.MTFItem(index);
        if (!item)
            throw EExportStopped(QStringLiteral("Item %1 of %2 %3 is missing.")
                                     .arg(index + 1)
                                     .arg(Defaults->QuestionLabel)
                                     .arg(text.Number()));
        return item->Answer();
    };
    if (ItemsOneByOne(c, p)) {
        const int index = MTFItemIndex(p, k);
        out.NoOfItems = 1;
        out.FeedbackItem = text.MTFItem(index);
        out.Records.push_back(TfdItem(number, index, answerOf(index)));
        return out;
    }
    out.NoOfItems = MTFItemCount(p);
    for (int i = 0; i < out.NoOfItems; ++i) {
        const int index = MTFItemIndex(p, i);
        out.Records.push_back(TfdItem(number, index, answerOf(index)));
    }
    return out;
}

// The question is its own single item, so the file gets a TFD question with one item numbered 0.
TStyleRecords WriteSTF(const TSTFQuestion &text, int number)
{
    TStyleRecords out;
    out.FileStyle = xsTFD;
    out.NoOfItems = 1;
    out.Records.push_back(TfdQuestion(number, text.Correct(), text.Incorrect(), text.Void()));
    out.Records.push_back(TfdItem(number, 0, text.Answer()));
    return out;
}

TStyleRecords WriteEM(const TEMQuestion &text, const TContext &c, const TPlaced &p, int number)
{
    // BankItemNo counts stems from 1. A value of 0 gives index -1, which is treated like a removed
    // stem and stops the export.
    const int stemIndex = p.Qn->BankItemNo() - 1;
    TEMItem *stem = stemIndex >= 0 ? text.Stem(stemIndex) : nullptr;
    if (!stem)
        throw EExportStopped(Format(QStringLiteral("Item %d was removed from %s %d, export will be incomplete."),
                                    {p.Qn->BankItemNo(), Defaults->QuestionLabel, number}));
    TStyleRecords out;
    out.FeedbackItem = stem;
    const int options = int(text.Options().size());
    // Each stem stands as a question of its own, with the options shared by the whole EM question.
    // As SCA, the answer and scores come from the stem: with 4 options and answer 3, the scores
    // are void for item -1, then incorrect, incorrect, correct, incorrect.
    if (!c.EMI) {
        out.FileStyle = xsSCA;
        out.NoOfItems = options;
        out.Records.push_back(ScaQuestion(number, stem->Answer()));
        out.Records.push_back(ScaItem(number, -1, stem->Void()));
        for (int o = 0; o < options; ++o)
            out.Records.push_back(ScaItem(number, text.Options()[size_t(o)]->OptionNo(),
                                          o + 1 == stem->Answer() ? stem->Correct() : stem->Incorrect()));
        return out;
    }
    out.FileStyle = xsEMI;
    TExchangeRecord q(rkEMIQuestion);
    q.SetInt("ExamQnNo", number);
    q.SetInt("MaxResponses", stem->MaxAnswers());
    out.Records.push_back(q);
    auto option = [number](int optionNo, bool correct, float marked, float notMarked) {
        TExchangeRecord r(rkEMIOption);
        r.SetInt("ExamQnNo", number);
        r.SetInt("ItemNo", optionNo);
        r.SetInt("CorrectResp", correct ? 1 : 0);
        r.SetFloat("ScoreIfMarked", marked);
        r.SetFloat("ScoreIfNotMarked", notMarked);
        return r;
    };
    // With several answers each response brings its own pair of scores. With a single answer the
    // pair is derived: marking gives the correct or incorrect score, and leaving an option
    // unmarked gives the void score.
    if (stem->Multiple()) {
        for (const auto &response : stem->Responses())
            out.Records.push_back(option(response->ResponseNo(), response->Correct(), response->MarkedScore(),
                                         response->NotMarkedScore()));
    } else {
        for (int o = 0; o < options; ++o) {
            const bool correct = o + 1 == stem->Answer();
            out.Records.push_back(option(text.Options()[size_t(o)]->OptionNo(), correct,
                                         correct ? stem->Correct() : stem->Incorrect(), stem->Void()));
        }
    }
    // The count the readers skip by is the number of option records that follow.
    out.NoOfItems = int(out.Records.size()) - 1;
    return out;
}

// The records of record k of an exam question, written by its style; the styles without exchange records were
// refused before anything was written.
TStyleRecords WriteStyle(const TContext &c, const TPlaced &p, int k, int number)
{
    // Stays empty when the visitor reaches one of the styles listed in TNothingFor, which turns
    // into an error below instead of a question record without content.
    std::optional<TStyleRecords> out;
    VisitEveryStyle(
        std::as_const(*p.Text), [&](const TSCAQuestion &text) { out = WriteSCA(text, number); },
        [&](const TMTFQuestion &text) { out = WriteMTF(text, c, p, k, number); },
        [&](const TSTFQuestion &text) { out = WriteSTF(text, number); },
        [&](const TEMQuestion &text) { out = WriteEM(text, c, p, number); },
        TNothingFor<TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    if (!out)
        throw EExportStopped(
            QStringLiteral("%1 %2 has no exchange records.").arg(Defaults->QuestionLabel).arg(p.Qn->BankQnNo()));
    return std::move(*out);
}

// The question records an exam question gives: one, or one per item when the examination sets them one by one.
int RecordCount(const TContext &c, const TPlaced &p)
{
    // The master list, the version maps and the writing loop all use this count. If one of them
    // counted differently, records would be paired with the wrong map entries.
    return ItemsOneByOne(c, p) ? MTFItemCount(p) : 1;
}

QString PlainText(const QByteArray &rich)
{
    if (rich.isEmpty())
        return QString();
    TRichDocument doc;
    LoadRichEditFromStream(doc, rich);
    return GetRichEditPlainText(doc);
}

QString FeedbackText(TQuestion &question, const TBaseQuestion &text, const TCustomItem *item)
{
    // The setting is matched without case or outer blanks. Anything other than the two feedback
    // names is handed to GetObjective in lower case, so the file's Objective field holds either a
    // feedback text or what that call returns.
    const QString field = Defaults->FeedbackField.trimmed().toLower();
    const bool positive = field == QLatin1String("feedback");
    if (!positive && field != QLatin1String("negfeedback"))
        return question.GetObjective(field);
    // When there is an item it decides alone: an empty feedback there is not replaced by the one
    // of the question text.
    const QByteArray &rich =
        item ? (positive ? item->Feedback() : item->NegFeedback()) : (positive ? text.Feedback() : text.NegFeedback());
    switch (Defaults->FeedbackTextStyle) {
    case tsPlain:
        return PlainText(rich);
    case tsRTF:
        return QString::fromLatin1(rich);
    default:
        return QString();
    }
}

} // namespace

QString TFerncastExport::QuestionKey(const QString &bankName, int bankQnNo)
{
    // Lookups in both the caller's QuestionList and the list built during the export use this
    // form, so a QuestionList must be filled with it: bank ANAT and question 12 give ANAT12.
    return bankName + QString::number(bankQnNo);
}

QString TFerncastExport::FileDate(double examDate)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(examDate, y, m, d);
    // Zero-padded to ten characters, day first: 5 March 2021 gives 05/03/2021.
    return QStringLiteral("%1/%2/%3")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(y, 4, 10, QLatin1Char('0'));
}

TFerncastExportResult TFerncastExport::Export(const TFerncastExportRequest &request)
{
    TFerncastExportResult result;
    const TDefaults &d = *Defaults;
    const QString examLabel = d.ExamLabel, qnLabel = d.QuestionLabel, bankLabel = d.BankLabel;
    auto status = [this](const QString &text) {
        if (Status)
            Status(text);
    };
    try {
        if (QFileInfo(request.FileName).fileName().trimmed().isEmpty())
            throw EExportStopped(QStringLiteral("'%1' does not name a file.").arg(request.FileName));
        const std::unique_ptr<TExam> stored = TExamStore().Load(request.ExamNo);
        if (!stored)
            throw EExportStopped(QStringLiteral("%1 %2 was not found.").arg(examLabel).arg(request.ExamNo));
        TExam &exam = *stored;
        if (exam.Status() != esActive)
            throw EExportStopped(QStringLiteral("%1 %2 is not locked: only a locked %3 can be exported.")
                                     .arg(examLabel)
                                     .arg(request.ExamNo)
                                     .arg(examLabel.toLower()));
        const int lastVersion = exam.LastVersion();
        // An examination without a style takes the one given; it is stored once the file is in place.
        const bool newStyle = exam.Style() == qsNone;
        // The style is settled before the context is filled, because ItemsOneByOne compares with
        // it. A given style that has an item style is replaced by that item style when ItemsPerQn
        // is negative, which makes its questions give one record per item.
        if (newStyle) {
            // Without a fixed item count the items of a style that has an item style go one by one.
            TQuestionStyle style = request.Style;
            if (const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
                traits.HasItemStyle() && exam.ItemsPerQn() < 0)
                style = traits.ItemStyle;
            exam.SetStyle(style);
        }
        // The count is taken afresh from the questions, whatever count the row fixes.
        const int fixedCount = exam.StoredNoOfQuestions();
        exam.SetNoOfQuestions(0);

        TContext context;
        context.EMI = request.EMI;
        context.ExamStyle = exam.Style();

        // The working copy's questions with their bank questions, each bank question loaded once.
        TExamQnList working;
        // Version -1 is the working copy. It has to be selected before Fill, which gathers the
        // questions of the version the examination is set to.
        exam.SetVersion(-1);
        working.SetExam(&exam);
        working.Fill();
        TStringListOf<TQuestion> loaded(true);
        // One bank object for all the questions: it is read again only when the bank changes.
        TCustomBank bank;
        // When the caller passes a QuestionList it is the only source: a question missing there
        // stops the export rather than being read from the bank. shownNo serves only the error
        // message.
        auto lookUp = [&](TExamQn &qn, int shownNo) -> TQuestion * {
            const QString key = QuestionKey(qn.BankName(), qn.BankQnNo());
            if (request.QuestionList) {
                const int at = request.QuestionList->IndexOf(key);
                if (at < 0)
                    throw EExportStopped(qnLabel + QLatin1Char(' ') + QString::number(qn.BankQnNo()) +
                                         QStringLiteral(" from ") + bankLabel + QLatin1Char(' ') + qn.BankName() +
                                         QStringLiteral(" not found, or could not be read."));
                return request.QuestionList->Items(at);
            }
            const int at = loaded.IndexOf(key);
            if (at >= 0)
                return loaded.Items(at);
            auto question = std::make_unique<TQuestion>();
            if (!qn.GetPartialQn(question.get(), 999))
                throw EExportStopped(
                    Format(QStringLiteral("Error Exporting %s %s %d. %s '%s' %s %d not found."),
                           {examLabel, qnLabel, shownNo, bankLabel, qn.BankName(), qnLabel, qn.BankQnNo()}));
            TQuestion *q = question.get();
            loaded.AddObject(key, std::move(question));
            return q;
        };
        std::vector<TPlaced> placed;
        for (int i = 0; i < working.Count(); ++i) {
            TExamQn *qn = working.Items(i);
            qn->SetCurrentBank(&bank);
            const int shownNo = exam.GetExamQnNo(qn->ExamQnNo());
            status(QStringLiteral("Loading ") + qnLabel + QLatin1Char(' ') + QString::number(shownNo));
            TPlaced p{qn, lookUp(*qn, shownNo), nullptr};
            p.Text = p.Question->Text(d.Language);
            if (!p.Text || !QuestionStyleTraits(p.Question->Style()).ExchangeFile)
                throw EExportStopped(QStringLiteral("%1 %2 cannot be exported to an exchange file: %3 %4 from %5 %6 "
                                                    "is a %7 %3, which the file has no records for.")
                                         .arg(examLabel)
                                         .arg(request.ExamNo)
                                         .arg(qnLabel)
                                         .arg(qn->BankQnNo())
                                         .arg(bankLabel, qn->BankName(), QuestionStyleNames[p.Question->Style()]));
            // SetText would cut a longer name to the field's capacity, and the shortened name
            // would no longer identify the bank.
            if (qn->BankName().size() > 8)
                throw EExportStopped(QStringLiteral("The %1 name %2 is longer than the 8 characters of the exchange "
                                                    "file.")
                                         .arg(bankLabel.toLower(), qn->BankName()));
            if (TCustomBank *current = qn->CurrentBank())
                context.Bank = QuestionBankDefaults(*current);
            // The style functions read the correct, incorrect and void scores straight from this
            // text, so the bank's defaults have to be applied first.
            p.Text->GetDefaultScores(context.Bank);
            placed.push_back(p);
        }

        // The version maps: for record n, the number in the working copy of the record at place n of each stored
        // version.
        struct TMasterEntry {
            QString Bank;
            // An entry with item number 0 stands for the whole bank question and matches any item
            // number in the search below.
            int BankQnNo, BankItemNo;
        };
        std::vector<TMasterEntry> master;
        // One entry per record, so an entry's index is the record's place in the file. A question
        // set as 3 items gives 3 equal entries, and the search below finds the first.
        for (const TPlaced &p : placed)
            for (int k = 0; k < RecordCount(context, p); ++k)
                master.push_back({p.Qn->BankName(), p.Qn->BankQnNo(), p.Qn->BankItemNo()});
        if (int(master.size()) > MaxMasterEntries)
            throw EExportStopped(QStringLiteral("%1 %2 has more than %3 %4 records; the exchange file holds no more.")
                                     .arg(examLabel)
                                     .arg(request.ExamNo)
                                     .arg(MaxMasterEntries)
                                     .arg(qnLabel.toLower()));
        if (lastVersion + 1 > MaxVersions)
            throw EExportStopped(QStringLiteral("%1 %2 has %3 stored versions; the exchange file maps at most %4.")
                                     .arg(examLabel)
                                     .arg(request.ExamNo)
                                     .arg(lastVersion + 1)
                                     .arg(MaxVersions));
        // Places a version does not reach keep 0: a version with 40 records leaves 0 from the 41st
        // entry on.
        std::vector<std::array<int, MaxVersions>> maps(master.size(), std::array<int, MaxVersions>{});
        for (int v = 0; v <= lastVersion; ++v) {
            TExamQnList version;
            exam.SetVersion(v);
            version.SetExam(&exam);
            version.Fill();
            // The same examination object serves all versions, so it is set back to the working
            // copy before its numbering is used below and in the writing loop.
            exam.SetVersion(-1);
            size_t entry = 0;
            for (int i = 0; i < version.Count(); ++i) {
                TExamQn *qn = version.Items(i);
                qn->SetCurrentBank(&bank);
                size_t found = master.size();
                for (size_t m = 0; m < master.size() && found == master.size(); ++m)
                    if (master[m].BankQnNo == qn->BankQnNo() &&
                        master[m].Bank.compare(qn->BankName(), Qt::CaseInsensitive) == 0 &&
                        (master[m].BankItemNo == 0 || master[m].BankItemNo == qn->BankItemNo()))
                        found = m;
                if (found == master.size())
                    throw EExportStopped(
                        QStringLiteral("%1 %2 of version %3 (%4 %5 %6) is not in the working copy of %7 %8.")
                            .arg(qnLabel)
                            .arg(qn->ExamQnNo())
                            .arg(v + 2)
                            .arg(bankLabel, qn->BankName())
                            .arg(qn->BankQnNo())
                            .arg(examLabel)
                            .arg(request.ExamNo));
                TPlaced p{qn, lookUp(*qn, qn->ExamQnNo()), nullptr};
                p.Text = p.Question->Text(d.Language);
                const int entries = p.Text ? RecordCount(context, p) : 1;
                for (int k = 1; k <= entries; ++k) {
                    if (entry >= maps.size())
                        throw EExportStopped(QStringLiteral("Version %1 of %2 %3 has more %4 records than its "
                                                            "working copy.")
                                                 .arg(v + 2)
                                                 .arg(examLabel.toLower())
                                                 .arg(request.ExamNo)
                                                 .arg(qnLabel.toLower()));
                    // Example with numbering from 1: the working copy has A as 3 items, then B;
                    // stored version 0 has B first, then A. B is found at index 3, so the first
                    // entry gets 4; A is found at index 0, so the next three get 1, 2 and 3.
                    maps[entry++][size_t(v)] = exam.GetExamQnNo(int(found) + 1) + k - 1;
                }
            }
        }

        status(QStringLiteral("Exporting ") + examLabel + QLatin1Char(' ') + QString::number(request.ExamNo) +
               QStringLiteral(" Header"));
        TTLHVHeader header;
        header.Purpose = QByteArray(request.EMI ? PurposeToKTR : PurposeToFerncast);
        QByteArray out = header.Bytes();
        TExchangeRecord examRecord(rkExamRecord);
        examRecord.SetInt("TestNo", request.ExamNo);
        examRecord.SetText("TestDate", FileDate(exam.ExamDate()));
        if (!examRecord.SetText("TestName", exam.Name()))
            result.Warnings << QStringLiteral("The name of %1 %2 holds characters the exchange file cannot hold; "
                                              "they were written as \"?\".")
                                   .arg(examLabel)
                                   .arg(request.ExamNo);
        const int questionCount = exam.NoOfQuestions();
        examRecord.SetInt("NoOfQuestions", questionCount);
        examRecord.SetInt("NoOfResponses", exam.NoOfResponses());
        out += examRecord.Bytes();

        int written = 0;
        for (const TPlaced &p : placed) {
            const int shownNo = exam.GetExamQnNo(p.Qn->ExamQnNo());
            status(QStringLiteral("Exporting ") + examLabel + QLatin1Char(' ') + QString::number(request.ExamNo) +
                   QStringLiteral(" - ") + qnLabel + QLatin1Char(' ') + QString::number(shownNo));
            bool lossy = false;
            for (int k = 0; k < RecordCount(context, p); ++k) {
                // Every record is numbered from the examination's first number on, as the version maps are.
                const int number = exam.GetExamQnNo(1) + written;
                // Built before the question record although it follows it in the file, because the
                // question record needs the style, the item count and the feedback item found
                // here.
                TStyleRecords style = WriteStyle(context, p, k, number);
                TExchangeRecord q(rkQuestion);
                q.SetInt("ExamQnNo", number);
                // SetText stands left of the ||, so it still runs and fills the field when an
                // earlier text was already lossy.
                lossy = !q.SetText("BankName", p.Qn->BankName()) || lossy;
                q.SetInt("BankQnNo", p.Qn->BankQnNo());
                q.SetInt("QnStyle", style.FileStyle);
                q.SetInt("NoOfItems", style.NoOfItems);
                q.SetInt("TestQuestion", p.Qn->TestQn() ? 1 : 0);
                // Only the first subtest of the question goes into the file; a question without
                // one gets an empty name.
                const TStringList &subTests = p.Question->GetSubTestList();
                lossy = !q.SetText("SubTestName", subTests.IsEmpty() ? QString() : subTests[0]) || lossy;
                lossy = !q.SetText("Objective", FeedbackText(*p.Question, *p.Text, style.FeedbackItem)) || lossy;
                std::vector<int> map(maps[size_t(written)].begin(), maps[size_t(written)].end());
                q.SetInt16s("VersionNos", map);
                q.SetInt("BankItemNo", p.Qn->BankItemNo());
                out += q.Bytes();
                for (const TExchangeRecord &r : style.Records)
                    out += r.Bytes();
                ++written;
            }
            if (lossy)
                result.Warnings << QStringLiteral("%1 %2 from %3 %4 holds characters the exchange file cannot hold; "
                                                  "they were written as \"?\".")
                                       .arg(qnLabel)
                                       .arg(p.Qn->BankQnNo())
                                       .arg(bankLabel, p.Qn->BankName());
            result.AuditLines << Format(
                QStringLiteral("%s %d from %s \"%s\" in %s %d exported"),
                {qnLabel, p.Qn->BankQnNo(), bankLabel, p.Qn->BankName(), examLabel, request.ExamNo});
        }
        result.RecordsWritten = written;
        // The examination record already carries questionCount, so a different number of records
        // would contradict it. The check comes before the file is written, so a mismatch leaves
        // the disk untouched.
        if (questionCount != written)
            throw EExportStopped(
                Format(QStringLiteral("Number of %s exported: %d.\r\nNumber of %s in the %s: %d.\r\n"
                                      "Please correct the %s definition or fix problem(s) with it's %s."),
                       {Pluralise(qnLabel), written, Pluralise(qnLabel), examLabel, questionCount, examLabel,
                        Pluralise(qnLabel)}));

        if (QString reason; !WriteWholeFile(request.FileName, out, &reason))
            throw EExportStopped(QStringLiteral("%1 could not be written: %2").arg(request.FileName, reason));
        if (newStyle) {
            // The count was set to 0 for this run only; without this line Save would be given 0 in
            // place of the fixed count.
            exam.SetNoOfQuestions(fixedCount);
            TExamStore().Save(exam);
        }
        result.Bytes = out;
        result.Ok = true;
    } catch (const std::exception &e) {
        // Errors raised by the records arrive here as well, such as an integer outside its field's
        // range. The audit lines are dropped, as they would claim questions as exported after a
        // failure.
        result.Ok = false;
        result.Error = QString::fromUtf8(e.what());
        result.AuditLines.clear();
    }
    // Reached after success and failure alike, so the caller's status display gets an empty text
    // in both cases.
    status(QString());
    return result;
}
