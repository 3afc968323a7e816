/*
 * Checks a statistics file against the questions of a bank and then imports its statistics into
 * that bank. A first pass stores the exam record and, for each question of the file, its numbers,
 * answer and style in lists that share one index. The bank lookup turns the rows into question
 * maps under the same index, and the error check, the report and the import all work from those
 * maps. The import reads the file a second time and pairs its blocks with the maps by position, so
 * reading and lookup must come first, in that order.
 */
#include "exchange/statistics/DefinedExamImport.h"

#include "data/Defaults.h"
#include "exchange/statistics/StatsRecords.h"
#include "model/BaseQuestion.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/exam/ExamQn.h"

#include <QIODevice>

namespace
{

// An answer for the report in the bank's numbering: numbers written in the numbering style, letters as they are.
QString AnswerText(const QString &answer, TQuestionStyle style, TNumberStyle numbering)
{
    // The true/false records answer by letters.
    if (QuestionStyleTraits(style).ExchangeStyle == kExchangeTFD)
        return answer;
    // Here each character's code is itself an answer number, not a letter: an answer of codes 1
    // and 3 becomes the texts of 1 and 3 with a blank between them.
    QStringList parts;
    for (QChar c : answer)
        parts << NumberToText(c.unicode(), numbering);
    return parts.join(QLatin1Char(' '));
}

// Tells whether two neighbouring rows belong to one bank question, which makes them its successive
// stems. Bank names that differ only in case count as equal, and two rows numbered 0 in one bank
// are equal too, so callers test for 0 themselves.
bool SameBankQuestion(const TQuestionMap &a, const TQuestionMap &b)
{
    return a.fBankQnNo == b.fBankQnNo && a.fBankName.compare(b.fBankName, Qt::CaseInsensitive) == 0;
}

} // namespace

TDefinedExamImport::TDefinedExamImport(QIODevice &file) : fFile(file), fReader(file) {}

void TDefinedExamImport::ReadFile()
{
    fReader.CheckWholeFile();
    fReader.ReadHeader();
    fExam = fReader.ReadExam();
    fRows.clear();
    fFileAnswers.clear();
    fFileStyles.clear();
    for (int i = 0; i < fExam.NoOfQuestions; ++i) {
        const TStatsQuestionBlock block = fReader.ReadBlock();
        if (i == 0)
            fQuestionStyle = QuestionStyleOfExchangeStyle(block.Question.QnStyle);
        // The three lists grow together, so index i means the same question in each of them and
        // later in fMaps.
        fRows.push_back({block.Question.ExamQnNo, block.Question.BankQnNo});
        fFileAnswers.push_back(block.Answer());
        fFileStyles.push_back(block.Question.QnStyle);
    }
}

// The date comes from the exam record kept by ReadFile, so that has to run before.
bool TDefinedExamImport::FileDate(TDateTime &date) const
{
    return fExam.DecodeDate(date);
}

// Builds one map per row, in file order, and returns false when a numbered row has no question in
// the bank. Only neighbouring rows share a lookup: bank numbers 5, 5, 7, all found, give two
// lookups and the item numbers 1, 2, 1.
bool TDefinedExamImport::LookUpBankQuestions(const QString &bankName, const QString &bankFullName)
{
    fMaps.clear();
    TQuestion question;
    // The file's bank questions are read in sets as the walk comes to them.
    TQuestionSets sets(8);
    for (const TDefinedRow &row : fRows)
        if (row.BankQnNo != 0)
            sets.Add(bankName, row.BankQnNo);
    bool all = true;
    int stem = 0;
    for (size_t i = 0; i < fRows.size(); ++i) {
        TQuestionMap m;
        m.fExamQnNo = fRows[i].ExamQnNo;
        m.fBankName = bankName;
        m.fFullName = bankFullName;
        m.fBankQnNo = fRows[i].BankQnNo;
        const bool sameAsBefore = i > 0 && SameBankQuestion(fMaps.back(), m);
        if (!sameAsBefore)
            stem = 0;
        if (m.fBankQnNo != 0) {
            // The question variable still holds what the previous row loaded, so a further stem
            // takes over the result, found or not, without another lookup.
            if (sameAsBefore)
                m.fOnFile = fMaps.back().fOnFile;
            else {
                TExamQn source;
                source.SetBankName(bankName);
                source.SetBankQnNo(m.fBankQnNo);
                source.SetQuestionSets(&sets);
                m.fOnFile = LookUpBankQuestion(source, &question, 8);
            }
        }
        if (m.fOnFile) {
            m.fStyle = question.Style();
            m.fBankItemNo = stem + 1;
            FillMapFromQuestion(m, question, {}, question.Style());
            ++stem;
        }
        // A row without a bank number does not count as missing here; CheckDefinedQuestions is
        // what turns it down.
        all = all && (m.fBankQnNo == 0 || m.fOnFile);
        fMaps.push_back(m);
    }
    return all;
}

// Gives the first thing wrong with row k, or an empty string when nothing is. The order matters:
// style and answer were filled from the bank question, so they are compared only once it is known
// to be found.
QString TDefinedExamImport::RowError(size_t k) const
{
    const TDefaults &d = *Defaults;
    const TQuestionMap &m = fMaps[k];
    if (m.fBankQnNo < 1)
        return m.fOnFile ? QString() : d.QuestionLabel + QStringLiteral(" not imported");
    if (!m.fOnFile)
        return d.QuestionLabel + QStringLiteral(" not found in ") + d.BankLabel;
    // The file's style is its first question's, as the import reads it.
    if (!fFileStyles.empty() && !StyleFitsExchangeStyle(fFileStyles.front(), m.fStyle))
        return QStringLiteral("Wrong ") + d.QuestionLabel + QStringLiteral(" Style");
    // Answers are compared by number, each side in its own file record: the bank's numbering does not enter.
    // A station has no answer key.
    if (!QuestionStyleTraits(m.fStyle).ClinicalPackage && k < fFileAnswers.size() && m.fAnswer != fFileAnswers[k])
        return d.CorrectLabel + QStringLiteral(" does not match");
    return QString();
}

bool TDefinedExamImport::CheckDefinedQuestions()
{
    bool ok = true;
    // The number is tested besides the error text because RowError returns an empty string for a
    // row numbered below 1 that is marked as found.
    for (size_t k = 0; k < fMaps.size(); ++k)
        ok = ok && RowError(k).isEmpty() && fMaps[k].fBankQnNo >= 1;
    return ok;
}

std::vector<TDefinedReportRow> TDefinedExamImport::ReportRows() const
{
    std::vector<TDefinedReportRow> rows;
    for (size_t k = 0; k < fMaps.size(); ++k) {
        const TQuestionMap &m = fMaps[k];
        // A row whose question was not found has no style from the bank, so the style of the
        // file's first question decides how its answers are shown.
        const TQuestionStyle shownStyle = m.fOnFile ? m.fStyle : fQuestionStyle;
        const QString error = RowError(k);
        rows.push_back({QString::number(m.fExamQnNo),
                        AnswerText(k < fFileAnswers.size() ? fFileAnswers[k] : QString(), shownStyle, m.fNumberStyle),
                        m.fFullName, m.fBankQnNo > 0 ? QString::number(m.fBankQnNo) : QStringLiteral("-"),
                        AnswerText(m.fAnswer, shownStyle, m.fNumberStyle),
                        error.isEmpty() ? QStringLiteral("OK") : error});
    }
    return rows;
}

TStatsImportOutcome TDefinedExamImport::Import(int examNumber, const QString &examName, TDateTime examDate,
                                               IPrompts &prompts, const QString &userName)
{
    const TDefaults &d = *Defaults;
    if (examNumber < 1)
        throw EImportError(d.ExamLabel + QStringLiteral(" number is required, so that the statistics of this "
                                                        "sitting can be told from those of another."));
    prompts.Progress(QStringLiteral("Importing Statistics"));
    TStatsImportOutcome outcome;
    TStatsWriter writer(prompts, userName);
    // The first pass left the reader behind the last block. Header and exam record are read again
    // only to bring it to the first block; their values are already kept.
    fReader.Seek(0);
    fReader.ReadHeader();
    fReader.ReadExam();
    TStatsCombiner combiner;
    std::unique_ptr<TQuestion> question;
    std::unique_ptr<TQnStats> stats;
    int stem = 0;
    TQuestionSets sets(10);
    for (const TQuestionMap &m : fMaps)
        if (m.fBankQnNo != 0 && m.fOnFile)
            sets.Add(m.fBankName, m.fBankQnNo);
    // Passes the finished question and its statistics to the writer and leaves both pointers empty
    // for the next question. A question that got no statistics is dropped unwritten.
    auto hand = [&] {
        if (question && stats)
            writer.Add(std::move(question), std::move(stats), outcome);
        question.reset();
        stats.reset();
    };
    for (size_t p = 0; p < fMaps.size(); ++p) {
        prompts.Progress(QStringLiteral("Importing %1 %2").arg(d.QuestionLabel).arg(p + 1));
        // The block is read before any row can be skipped, otherwise the following blocks would be
        // paired with the wrong maps.
        const TStatsQuestionBlock block = fReader.ReadBlock();
        const TQuestionMap &m = fMaps[p];
        // Requires a loaded question as well: after a failed lookup the next row of the same
        // number starts afresh and tries again.
        const bool sameAsBefore = p > 0 && SameBankQuestion(fMaps[p - 1], m) && question;
        if (!sameAsBefore) {
            hand();
            stem = 0;
        }
        if (m.fBankQnNo == 0 || !m.fOnFile)
            continue;
        if (!question) {
            question = std::make_unique<TQuestion>();
            TExamQn source;
            source.SetBankName(m.fBankName);
            source.SetBankQnNo(m.fBankQnNo);
            source.SetQuestionSets(&sets);
            if (!LookUpBankQuestion(source, question.get(), 10)) {
                outcome.NotFound << QStringLiteral("%1 %2").arg(d.QuestionLabel).arg(m.fBankQnNo);
                question.reset();
                continue;
            }
        }
        const bool hasText = question->Text(d.Language) != nullptr;
        const bool fits = StyleCompatible(block.Question.QnStyle, question->Style()) &&
                          HasStatsMapping(question->Style(), block.Question.QnStyle);
        if (!hasText || !fits) {
            const QString name = QStringLiteral("%1 %2").arg(d.QuestionLabel).arg(m.fBankQnNo);
            outcome.StyleMismatch << name;
            prompts.Tell(
                !hasText ? QStringLiteral("%1 %2 has some missing data and it's statistics cannot be imported.")
                               .arg(d.QuestionLabel)
                               .arg(m.fBankQnNo)
                         : QStringLiteral("%1 %2 style (%3) does not match imported file style (%4). Statistics "
                                          "will not be imported.")
                               .arg(d.QuestionLabel)
                               .arg(m.fBankQnNo)
                               .arg(QuestionStyleNames[question->Style()], ExchangeStyleName(block.Question.QnStyle)),
                TPromptKind::Warning);
            // A skipped row still counts as a stem. If the first of two is skipped, the second
            // keeps item number 2 and is marked as a new question because there are no statistics
            // yet.
            ++stem;
            continue;
        }
        TStatsBlockContext c;
        c.TestNo = examNumber;
        c.TestDate = examDate;
        c.TestName = examName;
        c.BankName = m.fBankName;
        c.Number = m.fBankQnNo;
        c.Version = question->Version();
        c.BankItemNo = stem + 1;
        c.Style = question->Style();
        c.ExamStyle = question->Style();
        c.NewQuestion = stem == 0 || !stats;
        // The size test comes first, so the last row never looks past the end of the maps.
        c.LastBlock = p + 1 >= fMaps.size() || !SameBankQuestion(fMaps[p + 1], m);
        c.SheetNumbers = true;
        std::unique_ptr<TQnStats> made = combiner.AddBlock(
            block, c, QuestionStyleTraits(question->Style()).ItemsAreExamQuestions ? stats.get() : nullptr);
        if (made) {
            // Rows of one bank question are its stems; any other style gets one record per row.
            if (stats && !QuestionStyleTraits(question->Style()).ItemsAreExamQuestions) {
                // The writer takes the question along with the previous row's statistics, so a
                // second copy is loaded first to go with the record just made and any further
                // rows.
                auto again = std::make_unique<TQuestion>();
                TExamQn source;
                source.SetBankName(m.fBankName);
                source.SetBankQnNo(m.fBankQnNo);
                source.SetQuestionSets(&sets);
                LookUpBankQuestion(source, again.get(), 10);
                writer.Add(std::move(question), std::move(stats), outcome);
                question = std::move(again);
            }
            stats = std::move(made);
        }
        ++stem;
    }
    // Inside the loop a question is handed over when the next one begins, which leaves the last
    // one to be handed over here, before the writing.
    hand();
    writer.Write(outcome, QStringLiteral("%1 %2 in %3 %4 statistics imported"), false);
    prompts.Progress(outcome.StatusText());
    return outcome;
}
