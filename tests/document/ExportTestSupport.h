#pragma once
// Questions built in memory and exported to CSV rows, with a settings object of their own whose vocabulary
// the expected headings are written against.
#include "data/Defaults.h"
#include "document/OvRichEdit.h"
#include "document/QuestionExport.h"
#include "document/QuestionStyleList.h"
#include "document/RtfToHtml.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "richtext/RichDocument.h"
#include "util/CsvFile.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

namespace exporttest
{

inline QByteArray Rtf(const QString &text)
{
    TRichDocument doc;
    doc.SetText(text);
    return doc.SaveRtf();
}

// A number as the user's regional settings write it.
inline QString Num(const char *text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), LocalFormatSettings().DecimalSeparator);
}

class ExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fDefaults = std::make_unique<TDefaults>();
        TDefaults &d = *fDefaults;
        d.QuestionLabel = "Question";
        d.BankLabel = "Question Bank";
        d.ExamLabel = "Exam";
        d.ItemLabel = "Item";
        d.OptionLabel = "Option";
        d.CategoryLabel = "Category";
        d.CorrectLabel = "Answer Key";
        d.PassMarkLabel = "Pass Mark";
        d.CCTScoreLabel = "CCT Score";
        d.PosFeedbackLabel = "Feedback";
        d.NegFeedbacklabel = "Negative Feedback";
        d.StatsSubjectLabel = "Subject";
        d.StatsFilterLabel = "Filter";
        d.DateFormat = "dd/mm/yyyy";
        d.Languages = 1;
        d.Language = 0;
        d.SetTempFilesDir(fTemp.path());
        fPrevious = Defaults.Replace(fDefaults.get());
        InstallRtfToHtml();
        InstallQuestionExport();
    }
    void TearDown() override { Defaults.Replace(fPrevious); }

    // A question of the style with its texts, numbered and titled.
    std::unique_ptr<TQuestion> MakeQuestion(TQuestionStyle style, int items, int options = 0)
    {
        auto q = std::make_unique<TQuestion>();
        q->SetBankName("BANKA");
        q->SetStyle(style);
        TQuestionBankDefaults bank;
        bank.DefaultNoItems = items;
        bank.DefaultNoOptions = options;
        bank.ItemNumbering = nsUpperCase;
        q->CreateQuestion(&bank);
        q->SetNumber(12);
        q->SetTitle("Hand");
        for (auto &text : q->Texts())
            if (auto *t = dynamic_cast<TBaseQuestion *>(text.get()))
                for (int i = 0; i < int(t->Items().size()); ++i)
                    if (TCustomItem *item = t->GetItem(i)) {
                        item->SetItemNo(i); // as stored: counted from 0
                        item->SetText(Rtf(QStringLiteral("Item %1").arg(i + 1)));
                    }
        return q;
    }

    // Exports the questions in turn into one set of lists.
    void Export(std::initializer_list<TQuestion *> questions, const TReportOptions &options)
    {
        for (TQuestion *q : questions)
            q->ExportToFile(fRichEdit, fLists, options);
    }
    // The file the list of a style would give.
    QByteArray Bytes(TQuestionStyle style) const { return CsvFileBytes(fLists[style]); }
    QString Text(TQuestionStyle style) const { return QString::fromLatin1(Bytes(style)); }

    QTemporaryDir fTemp;
    std::unique_ptr<TDefaults> fDefaults;
    TDefaults *fPrevious = nullptr;
    TOvRichEdit fRichEdit;
    TQuestionStyleList fLists;
};

} // namespace exporttest
