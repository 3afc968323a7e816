#include "model/ReportQueries.h"

#include "data/Field.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/Question.h"

#include <QSqlQuery>

#include <algorithm>

namespace Reports
{

std::vector<TQuestionItem> QuestionsInExams(const QString &bankName, int minExams)
{
    // Current versions of the examinations that are not deleted, their current question rows of this bank, and
    // the current version of each question. Rows of one question within an examination (the items of an
    // extended-matching question) come lowest position first, and the first is the one that counts.
    QSqlQuery q = ExecSql(MainConnection(),
                          QStringLiteral("SELECT eq.bankname, eq.bankqnno, eq.examqnno, q.title, e.examno, e.examname, "
                                         "e.examdate, e.startqn\n"
                                         "FROM [dbo].[exams] e\n"
                                         "JOIN [dbo].[examqn] eq ON eq.examno = e.examno AND eq.version = -1\n"
                                         "JOIN [dbo].[qn] q ON q.bank = eq.bankname AND q.number = eq.bankqnno AND "
                                         "q.version = -1\n"
                                         "WHERE e.version = -1 AND e.status <> :status AND eq.bankname = :bank\n"
                                         "ORDER BY eq.bankname, eq.bankqnno, e.examno, eq.examqnno"),
                          {{QStringLiteral(":status"), int(esDeleted)}, {QStringLiteral(":bank"), bankName}});
    std::vector<TQuestionItem> result;
    TQuestionItem current;
    bool open = false;
    auto finish = [&] {
        if (open && current.BankQnNo > 0 && int(current.Exams.size()) >= minExams)
            result.push_back(std::move(current));
        current = TQuestionItem();
    };
    while (q.next()) {
        const int number = q.value(1).toInt();
        if (!open || number != current.BankQnNo) {
            finish();
            open = true;
            current.BankName = q.value(0).toString();
            current.BankQnNo = number;
            current.Title = q.value(3).toString();
        }
        TExamItem exam;
        exam.ExamNo = q.value(4).toInt();
        exam.ExamName = q.value(5).toString();
        exam.ExamDate = QDateTimeToDateTime(ParseStoredDateTime(q.value(6)));
        exam.ExamQnNo = q.value(2).toInt() + q.value(7).toInt() - 1;
        current.Exams.emplace(QString::number(exam.ExamNo).rightJustified(10, u'0'), exam);
    }
    finish();
    return result;
}

std::vector<std::unique_ptr<TQuestion>> WriterQuestions(const QString &bankName, const TWriterReportOptions &options)
{
    TRecordset table;
    table.SetCommandType(cmdText);
    table.SetCommandText(
        QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [version] = -1 ORDER BY [number]"));
    table.SetParams({{QStringLiteral(":b"), bankName}});
    table.Open();
    // The to-date counts as a whole day, whatever time of day a question was created at.
    const TDateTime from = DateOf(options.FromDate), toEnd = DateOf(options.ToDate) + 1;
    std::vector<std::pair<QString, std::unique_ptr<TQuestion>>> keyed;
    for (table.First(); !table.Eof(); table.Next()) {
        // The stored column compares without case; the report wants the code exactly as chosen.
        if (table.FieldByName(QStringLiteral("writercode"))->AsString() != options.WriterCode)
            continue;
        const TDateTime created = table.FieldByName(QStringLiteral("created"))->AsDateTime();
        if (created < from || created >= toEnd)
            continue;
        auto question = std::make_unique<TQuestion>();
        if (!question->PartialLoadFromFile(&table, 1))
            continue;
        const QString key = question->WriterCode().trimmed() + FormatDateTime(QStringLiteral("yyyymmdd"), created);
        keyed.emplace_back(key, std::move(question));
    }
    table.Close();
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::unique_ptr<TQuestion>> result;
    for (auto &entry : keyed)
        result.push_back(std::move(entry.second));
    return result;
}

} // namespace Reports
