#pragma once
// Locked examinations made through the model for the exchange exports, with audit lines recorded and a
// folder of the test's own for the files.
#include "tests/exam/ExamTestSupport.h"

#include <QTemporaryDir>

class ExchangeExamTest : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        RecordAudit();
        ASSERT_TRUE(fDir.isValid());
        Defaults->SetExportFolder(fDir.path());
    }

    // A locked examination, numbered from 1, dated 5 March 2026.
    std::unique_ptr<TExam> LockedExam(int examNo, const QString &name, TQuestionStyle style = qsNone)
    {
        fExamRows = TableRows(QStringLiteral("exams"));
        auto exam = std::make_unique<TExam>(fExamRows.get());
        exam->SetExamNo(examNo);
        exam->SetName(name);
        exam->SetStyle(style);
        exam->SetStatus(esActive);
        exam->SetStartQn(1);
        exam->SetExamDate(EncodeDate(2026, 3, 5));
        fExamRows->Append();
        exam->SaveToFile();
        return exam;
    }

    QTemporaryDir fDir;
};
