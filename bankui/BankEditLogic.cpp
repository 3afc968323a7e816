/*
 * Works out bank details as plain values, without touching a widget. A layout starts with general
 * captions built from the labels in the defaults; the traits of the style then pick one branch,
 * which switches controls on and replaces captions where the same control takes another meaning.
 * Nothing is kept between calls.
 */
#include "bankui/BankEditLogic.h"

#include "data/Defaults.h"
#include "model/QuestionStyleFactory.h"
#include "util/OvPathFunctions.h"

#include <QStringList>

QString InternalBankName(const QString &text)
{
    QString name = CleanFileName(text.trimmed().toUpper(), 4, true);
    // Exactly 8 characters stay as they are; 9 already lose one: ABCDEFGHI becomes ABCDFGHI.
    // Different names can meet in one result, as "Cardiology 1st Year" also gives CARDYEAR, so the
    // result is not unique by itself.
    if (name.size() > 8)
        name = name.left(4) + name.right(4);
    return name;
}

TBankEditLayout BankEditLayout(TQuestionStyle style, const TDefaults &d)
{
    TBankEditLayout l;
    const QString qn = d.QuestLabel, item = d.ItemLabel, option = d.OptionLabel;
    l.QuestionLabel = qn;
    l.StyleCaption = QStringLiteral("Default ") + qn + QStringLiteral(" Style");
    l.QnNumberingCaption = qn + QStringLiteral(" Number Style");
    l.ItemNumberingCaption = item + QStringLiteral(" Number Style");
    l.NoItemsCaption = QStringLiteral("Default Number of ") + item + QStringLiteral("s");
    l.NoOptionsCaption = QStringLiteral("Default Number of ") + option;
    // The option label may already be a plural: "Options" stays, "Option" gains an s. The item
    // label gets its s without this test.
    if (!option.endsWith(QLatin1Char('s')))
        l.NoOptionsCaption += QLatin1Char('s');
    auto objectiveScores = [&l] {
        l.CorrectVisible = l.IncorrectVisible = l.VoidVisible = true;
        l.CorrectCaption = QStringLiteral("Default Correct Score");
        l.IncorrectCaption = QStringLiteral("Default Incorrect Score");
        l.VoidCaption = QStringLiteral("Default Void Score");
    };
    auto noItems = [&l] {
        l.ItemNumberingVisible = false;
        l.NoItemsZero = true;
    };
    // The first trait that matches decides, so a keyed style does not reach the later branches. A
    // style with none of the four traits keeps the initial layout, without score fields.
    const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
    if (traits.KeyedAnswer) {
        if (traits.HasItems)
            l.NoItemsEnabled = true;
        else
            noItems();
        if (traits.HasOptions) {
            // The stems are numbered as questions, the options as items.
            l.NoOptionsVisible = true;
            l.QnNumberingCaption = item + QStringLiteral(" Number Style");
            l.ItemNumberingCaption = option + QStringLiteral(" Number Style");
        }
        objectiveScores();
    } else if (traits.EssayParts) {
        l.NoItemsEnabled = true;
        l.CorrectVisible = l.IncorrectVisible = l.VoidVisible = true;
        l.CorrectCaption = QStringLiteral("Default ") + item + QStringLiteral(" Score");
        // The score fields are reused: here the incorrect field stands for the question's maximum
        // and the void field for its pass mark.
        l.IncorrectCaption = QStringLiteral("Default ") + qn + QStringLiteral(" Maximum Score");
        l.VoidCaption = QStringLiteral("Default ") + qn + QStringLiteral(" ") + d.PassMarkLabel;
        l.SetsNewBankScores = true;
    } else if (traits.ModelAnswer) {
        noItems();
        l.IncorrectVisible = l.VoidVisible = true;
        l.IncorrectCaption = QStringLiteral("Default ") + qn + QStringLiteral(" Maximum Score");
        l.VoidCaption = QStringLiteral("Default ") + qn + QStringLiteral(" ") + d.PassMarkLabel;
        l.SetsNewBankScores = true;
    } else if (traits.Station) {
        const QString station = d.StationLabel;
        l.QuestionLabel = station;
        l.NoItemsEnabled = true;
        // Unlike noItems, which hides the field, this leaves the number editable from 0; it counts
        // the questions of a station.
        l.NoItemsZero = true;
        l.NoItemsCaption = QStringLiteral("Default Number of ") + qn + QStringLiteral("s");
        l.StyleCaption = QStringLiteral("Default ") + station + QStringLiteral(" Style");
        l.CorrectVisible = l.IncorrectVisible = l.VoidVisible = true;
        l.CorrectCaption = QStringLiteral("Default ") + station + QStringLiteral(" Weighted Score");
        l.IncorrectCaption = QStringLiteral("Default ") + station + QStringLiteral(" Maximum Score");
        l.VoidCaption = QStringLiteral("Default ") + station + QStringLiteral(" ") + d.PassMarkLabel;
        l.BordersVisible = true;
        l.BordersCaption = station + QStringLiteral(" Settings");
        l.SetsNewBankScores = true;
        // The other two stay 0, so a new station bank takes 100, 0 and 0; the essay and model
        // answer branches leave three zeros.
        l.NewBankScores[0] = 100;
    }
    return l;
}

QStringList BankNumberingEntries()
{
    return {QStringLiteral("Numeric (1,2,3...)"), QStringLiteral("Roman (i,ii,iii...)"),
            QStringLiteral("Lower Case (a,b,c...)"), QStringLiteral("Upper Case (A,B,C...)"),
            QStringLiteral("Roman (I,II,III...)")};
}
