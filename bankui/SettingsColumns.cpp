#include "bankui/SettingsColumns.h"
#include "data/Defaults.h"

#include <algorithm>

namespace
{

QString CaptionOf(const TDefaults &d, const QString &field)
{
    const QString name = field.toLower();
    if (name.startsWith(QLatin1String("category"))) {
        if (d.ColumnCategories.size() <= 1)
            return d.CategoryLabel;
        return d.CategoryLabel + " Level " + QString::number(name.mid(8).toInt() + 1);
    }
    if (name.startsWith(QLatin1String("flag"))) {
        const int n = name.mid(4).toInt();
        return n >= 0 && n < d.Flags.Count() && d.Flags.Items(n) ? d.Flags.Items(n)->Description() : field;
    }
    const struct {
        const char *Field;
        QString Caption;
    } captions[] = {{"number", "Number"},
                    {"bankno", d.BankLabel + " " + d.QuestionLabel + " Number"},
                    {"testqn", d.TestQnLabel + " " + d.QuestionLabel},
                    {"title", "Title"},
                    {"userst", "Status"},
                    {"crossref", d.CrossRefLabel},
                    {"style", "Style"},
                    {"course", d.CourseLabel},
                    {"skill", d.SkillLabel},
                    {"subject_memo", d.SubjectLabel},
                    {"objective", d.ObjectiveLabel},
                    {"feedback", d.PosFeedbackLabel},
                    {"synopsis", d.SynopsisLabel},
                    {"writercode", d.WriterCodeLabel},
                    {"accessno", d.AccessNoLabel},
                    {"stage2ref", d.Stage2RefLabel},
                    {"proofreadingqa", d.ProofReadingQALabel},
                    {"syllabusqa", d.SyllabusQALabel},
                    {"structuralqa", d.StructuralQALabel},
                    {"timesused", "Times Used"},
                    {"lastused", "Last Used Date"},
                    {"facility", "Last Facility"},
                    {"biserial", "Last Point Biserial"},
                    {"discrimination", "Last Discrimination"},
                    {"meanfacility", "Mean Facility"},
                    {"meanbiserial", "Mean Point Biserial"},
                    {"meandiscrimination", "Mean Discrimination"},
                    {"itemcount", d.ItemLabel + " Count"},
                    {"selecteditems", "Selected " + d.ItemLabel + "s"},
                    {"availableitems", "Available " + d.ItemLabel + "s"},
                    {"bankname", d.BankLabel}};
    for (const auto &c : captions)
        if (name == QLatin1String(c.Field))
            return c.Caption;
    return field;
}

} // namespace

void TSettingsColumns::PopulateListBoxes()
{
    fSelected = ShownIn(*Defaults, fCalledFrom);
    QStringList names;
    for (const TShowType *c : fSelected)
        names << c->FieldName();
    fOptions = OptionsForFields(names);
}

TShowType *TSettingsColumns::GetSelectedColumn(int index) const
{
    return index >= 0 && index < SelectedCount() ? fSelected[std::size_t(index)] : nullptr;
}

QString TSettingsColumns::GetSelectedColumnName(int index) const
{
    const TShowType *c = GetSelectedColumn(index);
    return c ? CaptionOf(*Defaults, c->FieldName()) : QString();
}

std::vector<TShowType *> TSettingsColumns::ShownIn(TDefaults &defaults, TCalledFrom list)
{
    std::vector<TShowType *> all = defaults.StandardColumns();
    for (const auto &c : defaults.ColumnCategories)
        all.push_back(c.get());
    for (const auto &c : defaults.ColumnFlags)
        all.push_back(c.get());
    std::vector<TShowType *> shown;
    for (TShowType *c : all)
        if (c && c->Visible() && c->InList(list))
            shown.push_back(c);
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TShowType *a, const TShowType *b) { return a->Position() < b->Position(); });
    return shown;
}

void TSettingsColumns::StoreColumnWidths(TCalledFrom list, const QList<int> &widths)
{
    const std::vector<TShowType *> shown = ShownIn(*Defaults, list);
    for (int i = 0; i < int(shown.size()) && i < widths.size(); ++i)
        shown[std::size_t(i)]->SetWidth(list, widths[i]);
}

TDisplayQuestionOptions TSettingsColumns::OptionsForFields(const QStringList &fieldNames)
{
    TDisplayQuestionOptions o;
    for (const QString &field : fieldNames) {
        const QString n = field.toLower();
        if (n == QLatin1String("feedback")) {
            o.Include(dqoDetails);
            o.Include(dqoFeedback);
        }
        if (n == QLatin1String("meanfacility") || n == QLatin1String("meanbiserial") ||
            n == QLatin1String("meandiscrimination"))
            o.Include(dqoStats);
        if (n == QLatin1String("biserial") || n == QLatin1String("discrimination") || n == QLatin1String("lastused") ||
            n == QLatin1String("facility") || n == QLatin1String("timesused"))
            o.Include(dqoLastStats);
        if (n.contains(QLatin1String("category")))
            o.Include(dqoCategories);
    }
    o.Include(dqoItems);
    return o;
}
