/*
 * Fills the headings and cells of a question export for a sheet with fixed columns.
 * BuildItemExportLayout writes the headings, then lets the class of the question's text choose the
 * row builder; other question styles give no row. Cells are told apart only by their position in
 * e.Row, so they must be added in the order of the headings. The last row built is left in e.Row,
 * and only the rows before it are moved to e.List here.
 */
#include "document/ItemExportLayout.h"

#include "data/Defaults.h"
#include "document/QuestionExport.h"
#include "model/EMQuestion.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/StyleVisitor.h"

namespace
{

void AddItemSheetHeadings(TQuestionExport &e)
{
    for (const char *heading : {"Item", "Topic", "Answer", "Stem", "StemGraphic"})
        e.Headings.Add(QString::fromLatin1(heading));
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        e.Headings.Add(QStringLiteral("Option") + QLatin1Char(letter));
        e.Headings.Add(QLatin1Char(letter) + QStringLiteral("Graphic"));
    }
}

// Picture names of an item or option text: the question's stem, "Q", the number from 1 and the kind letter.
QString SubStem(const QString &stem, int numberFromZero, char kind)
{
    // With stem "Bank12", item 0 and kind 'I' the name is "Bank12Q1I".
    return stem + QLatin1Char('Q') + QString::number(numberFromZero + 1) + QLatin1Char(kind);
}

QString JoinNames(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + QLatin1Char(',') + second;
}

// One row: the answer, the stem and every option with its pictures.
void AddSingleAnswerRow(TQuestionExport &e, const TSCAQuestion &sca, const QString &stem)
{
    TQuestion &q = e.Question;
    e.Row.Add(QString::number(q.Number()));
    // The Topic cell is left blank but must be added, or the cells after it would move one column
    // to the left.
    e.Row.Add(QString());
    e.Row.Add(sca.GetItemString(sca.Answer()));
    e.Row.Add(q.Title() + QStringLiteral("\r\n") + e.Plain(sca.Text()));
    e.Row.Add(q.SaveTextImages(sca.Text(), stem));
    for (int i = 0; i < int(sca.Items().size()); ++i) {
        const TCustomItem *item = sca.GetItem(i);
        if (!item)
            continue;
        e.Row.Add(e.Plain(item->Text()));
        e.Row.Add(q.SaveTextImages(item->Text(), SubStem(stem, item->ItemNo(), 'I')));
    }
}

// One row per selected item: the question's stem and the item's, the item's answer and every option.
void AddExtendedRows(TQuestionExport &e, const TEMQuestion &em, const QString &stem)
{
    TQuestion &q = e.Question;
    if (em.Items().empty())
        return;
    // The question's own text and pictures are the same for each item, so they are prepared once,
    // ahead of the loop, and repeated in each row.
    const QString questionText = q.Title() + QStringLiteral("\r\n") + e.Plain(em.Text());
    const QString questionPictures = q.SaveTextImages(em.Text(), stem);
    bool first = true;
    for (int i = 0; i < int(em.Items().size()); ++i) {
        const TEMItem *item = em.Stem(i);
        // Without the ItemsSelected option no item passes, and the question gives no row.
        if (!item || !e.Options.ItemsSelected || item->ExamStatus() != estSelected)
            continue;
        // A finished row is moved to e.List only when another one follows. With three selected
        // items, two go to the list and the third stays in e.Row.
        if (!first) {
            e.List.Add(e.Row.CommaText());
            e.Row.Clear();
        }
        first = false;
        QString answer;
        if (item->Multiple()) {
            QStringList labels;
            // Responses count from 0 and GetOptionString is given numbers from 1, so correct
            // responses 0 and 2 give the labels of options 1 and 3, joined by a comma.
            for (int j = 0; j < int(item->Responses().size()); ++j)
                if (item->Responses()[std::size_t(j)]->Correct())
                    labels << em.GetOptionString(j + 1);
            answer = labels.join(QLatin1Char(','));
        } else {
            answer = em.GetOptionString(item->Answer());
        }
        // Question 12 with its first item gives "12-1".
        e.Row.Add(QString::number(q.Number()) + QLatin1Char('-') + QString::number(item->ItemNo() + 1));
        e.Row.Add(QString());
        e.Row.Add(answer);
        e.Row.Add(questionText + QStringLiteral("\r\n") + e.Plain(item->Text()));
        e.Row.Add(JoinNames(questionPictures, q.SaveTextImages(item->Text(), SubStem(stem, item->ItemNo(), 'I'))));
        for (const auto &option : em.Options()) {
            e.Row.Add(e.Plain(option->Text()));
            // The letter 'O' keeps the pictures of option 1 ("Q1O") apart from those of item 1
            // ("Q1I") under the same stem.
            e.Row.Add(q.SaveTextImages(option->Text(), SubStem(stem, option->OptionNo(), 'O')));
        }
    }
}

} // namespace

void BuildItemExportLayout(TQuestionExport &e)
{
    AddItemSheetHeadings(e);
    TQuestion &q = e.Question;
    // Switched on before the row builders run, since they call SaveTextImages on this question. It
    // is not switched off again here.
    q.SetPVUEExport(true);
    TBaseQuestion *text = e.StatsText;
    if (!text)
        return;
    const QString stem = q.BankName() + QString::number(q.Number());
    // A question's texts are always of its style's class (a new style drops them), so the text decides.
    VisitEveryStyle(
        *text, [&](const TSCAQuestion &sca) { AddSingleAnswerRow(e, sca, stem); },
        [&](const TEMQuestion &em) { AddExtendedRows(e, em, stem); },
        TNothingFor<TMTFQuestion, TSTFQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
}
