#include "bankui/ColumnsLogic.h"

#include "data/Defaults.h"

#include <utility>

TColumnEntries TColumnsLogic::AllColumns()
{
    TDefaults &d = fDefaults;
    const QString qn = d.QuestionLabel.isEmpty() ? d.QuestLabel : d.QuestionLabel;
    TColumnEntries all;
    auto add = [&all](const QString &caption, TShowType *setting) {
        if (setting)
            all.append({caption, setting});
    };
    add(QStringLiteral("Number"), d.ColumnNumber.get());
    add(d.BankLabel + QLatin1Char(' ') + qn + QStringLiteral(" Number"), d.ColumnBankNo.get());
    add(d.TestQnLabel + QLatin1Char(' ') + qn, d.ColumnTestQn.get());
    add(QStringLiteral("Title"), d.ColumnTitle.get());
    for (int n = int(d.ColumnCategories.size()); n < fMaxCategories; ++n)
        d.ColumnCategories.push_back(std::make_unique<TShowType>(QStringLiteral("category%1").arg(n), ctString));
    const int categories = int(d.ColumnCategories.size());
    for (int n = 0; n < categories; ++n)
        add(categories == 1 ? d.CategoryLabel : d.CategoryLabel + QStringLiteral(" Level ") + QString::number(n + 1),
            d.ColumnCategories[size_t(n)].get());
    add(QStringLiteral("Status"), d.ColumnStatus.get());
    add(d.CrossRefLabel, d.ColumnCrossRef.get());
    add(QStringLiteral("Style"), d.ColumnStyle.get());
    add(d.CourseLabel, d.ColumnCourse.get());
    add(d.SkillLabel, d.ColumnSkill.get());
    add(d.SubjectLabel, d.ColumnSubject.get());
    add(d.ObjectiveLabel, d.ColumnObjective.get());
    add(d.PosFeedbackLabel, d.ColumnFeedback.get());
    add(d.SynopsisLabel, d.ColumnSynopsis.get());
    const std::pair<bool, std::pair<QString, TShowType *>> review[] = {
        {d.ShowWriterCode, {d.WriterCodeLabel, d.ColumnWriterCode.get()}},
        {d.ShowAccessNo, {d.AccessNoLabel, d.ColumnAccessNo.get()}},
        {d.ShowStage2Ref, {d.Stage2RefLabel, d.ColumnStage2Ref.get()}},
        {d.ShowProofReadingQA, {d.ProofReadingQALabel, d.ColumnProofReadingQA.get()}},
        {d.ShowSyllabusQA, {d.SyllabusQALabel, d.ColumnSyllabusQA.get()}},
        {d.ShowStructuralQA, {d.StructuralQALabel, d.ColumnStructuralQA.get()}},
    };
    for (const auto &[shown, column] : review)
        if (shown)
            add(column.first, column.second);
    for (int n = 0; n < int(d.ColumnFlags.size()) && n < d.Flags.Count(); ++n)
        add(d.Flags.Items(n) ? d.Flags.Items(n)->Description() : d.Flags[n], d.ColumnFlags[size_t(n)].get());
    add(QStringLiteral("Times Used"), d.ColumnTimesUsed.get());
    add(QStringLiteral("Last Used Date"), d.ColumnLastUsed.get());
    add(QStringLiteral("Last Facility"), d.ColumnFacility.get());
    add(QStringLiteral("Last Point Biserial"), d.ColumnBiserial.get());
    add(QStringLiteral("Last Discrimination"), d.ColumnDiscrimination.get());
    add(QStringLiteral("Mean Facility"), d.ColumnMeanFacility.get());
    add(QStringLiteral("Mean Point Biserial"), d.ColumnMeanBiserial.get());
    add(QStringLiteral("Mean Discrimination"), d.ColumnMeanDiscrimination.get());
    add(d.ItemLabel + QStringLiteral(" Count"), d.ColumnItemCount.get());
    add(QStringLiteral("Selected ") + d.ItemLabel + QStringLiteral("s"), d.ColumnSelectedItems.get());
    add(QStringLiteral("Available ") + d.ItemLabel + QStringLiteral("s"), d.ColumnAvailableItems.get());
    add(d.BankLabel, d.ColumnBankName.get());
    return all;
}

void TColumnsLogic::FillLists(TCalledFrom list, TColumnEntries &available, TColumnEntries &selected)
{
    selected.clear();
    available = AllColumns();
    for (int i = int(available.size()) - 1; i >= 0; --i) {
        const TShowType *setting = available[i].Setting;
        if (!setting->InList(list))
            available.removeAt(i);
        else if (setting->sVisible)
            selected.append(available.takeAt(i));
    }
    std::stable_sort(selected.begin(), selected.end(), [](const TColumnEntry &a, const TColumnEntry &b) {
        return a.Setting->sPosition < b.Setting->sPosition;
    });
}

void TColumnsLogic::Populate()
{
    fFilledForBank = fDefaults.LastBank;
    FillLists(fCalledFrom, fAvailable, fSelected);
    fDisplayOptions = OptionsFor(fSelected);
    fFilledFor = fCalledFrom;
}

int TColumnsLogic::IndexOfSetting(const TColumnEntries &list, const TShowType *setting)
{
    for (int i = 0; i < int(list.size()); ++i)
        if (list[i].Setting == setting)
            return i;
    return -1;
}

void TColumnsLogic::AddAll()
{
    for (const TColumnEntry &entry : std::as_const(fAvailable))
        if (IndexOfSetting(fSelected, entry.Setting) < 0)
            fSelected.append(entry);
    fAvailable.clear();
}

int TColumnsLogic::Add(int index)
{
    if (index < 0 || index >= int(fAvailable.size()))
        return -1;
    if (IndexOfSetting(fSelected, fAvailable[index].Setting) < 0) {
        fSelected.append(fAvailable.takeAt(index));
    }
    return fAvailable.isEmpty() ? -1 : std::min(index, int(fAvailable.size()) - 1);
}

int TColumnsLogic::Remove(int index)
{
    if (index < 0 || index >= int(fSelected.size()))
        return -1;
    if (IndexOfSetting(fAvailable, fSelected[index].Setting) < 0)
        fAvailable.append(fSelected.takeAt(index));
    return fSelected.isEmpty() ? -1 : std::min(index, int(fSelected.size()) - 1);
}

void TColumnsLogic::RemoveAll()
{
    for (const TColumnEntry &entry : std::as_const(fSelected)) {
        const bool listed = std::any_of(fAvailable.cbegin(), fAvailable.cend(),
                                        [&entry](const TColumnEntry &a) { return a.Caption == entry.Caption; });
        if (!listed)
            fAvailable.append(entry);
    }
    fSelected.clear();
}

int TColumnsLogic::MoveUp(int index)
{
    if (index < 1 || index >= int(fSelected.size()))
        return index;
    fSelected.swapItemsAt(index, index - 1);
    return index - 1;
}

int TColumnsLogic::MoveDown(int index)
{
    if (index < 0 || index >= int(fSelected.size()) - 1)
        return index;
    fSelected.swapItemsAt(index, index + 1);
    return index + 1;
}

TDisplayQuestionOptions TColumnsLogic::OptionsFor(const TColumnEntries &selected)
{
    TDisplayQuestionOptions options;
    for (const TColumnEntry &entry : selected) {
        const QString name = entry.Setting->sFieldName.toLower();
        if (name == QLatin1String("feedback")) {
            options.Include(dqoDetails);
            options.Include(dqoFeedback);
        }
        if (name == QLatin1String("meanfacility") || name == QLatin1String("meanbiserial") ||
            name == QLatin1String("meandiscrimination"))
            options.Include(dqoStats);
        if (name == QLatin1String("biserial") || name == QLatin1String("discrimination") ||
            name == QLatin1String("lastused") || name == QLatin1String("facility") ||
            name == QLatin1String("timesused"))
            options.Include(dqoLastStats);
        if (name.contains(QLatin1String("category")))
            options.Include(dqoCategories);
    }
    options.Include(dqoItems);
    return options;
}

void TColumnsLogic::Confirm()
{
    for (const TColumnEntry &entry : std::as_const(fAvailable)) {
        entry.Setting->sVisible = false;
        entry.Setting->sPosition = -1;
    }
    for (int i = 0; i < int(fSelected.size()); ++i) {
        fSelected[i].Setting->sVisible = true;
        fSelected[i].Setting->sPosition = i;
    }
    fDefaults.SaveSettings();
    fDisplayOptions = OptionsFor(fSelected);
}

bool TColumnsLogic::StoreWidths(TCalledFrom list, const QList<int> &widths, QString *note)
{
    if (fDefaults.LastBank != fFilledForBank) {
        if (note)
            *note = QStringLiteral("Unable to save columns, expected bank ") + fFilledForBank +
                    QStringLiteral(" and current bank is ") + fDefaults.LastBank;
        return false;
    }
    // The one chooser serves three grids and was filled last for whichever asked last, so the grid's columns are
    // found again for its own kind rather than taken from the lists it may have been refilled with since.
    TColumnEntries available, shown;
    FillLists(list, available, shown);
    for (int i = 0; i < int(shown.size()) && i < int(widths.size()); ++i)
        shown[i].Setting->SetWidth(list, widths[i]);
    return true;
}
