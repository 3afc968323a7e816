#include "bankui/OverviewWorkbook.h"

#include "document/XlsxFile.h"

#include "bankui/OverviewSheet.h"
#include "shell/OptionsStore.h"
#include "util/Exceptions.h"

#include <QFile>

#include <xlsxwriter.h>

#include <map>
#include <tuple>

namespace
{

[[noreturn]] void CannotWrite(const QString &fileName, const QString &why)
{
    throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, why));
}

// Thrown through the writer when progress stops the save, and caught where it started.
struct TSaveStopped {
};

lxw_color_t Rgb(int paletteIndex)
{
    return lxw_color_t(OverviewPaletteColour(paletteIndex).rgb() & 0xFFFFFF);
}

// Formats are shared between cells that look alike; a workbook holds a limited number of them.
class TFormats
{
public:
    explicit TFormats(lxw_workbook *workbook) : fWorkbook(workbook) {}
    lxw_format *Of(const TOverviewCell &c)
    {
        const auto key = std::make_tuple(c.Bold, c.Underline, c.Wrap, int(c.Align), c.Background, c.FontColour);
        const auto found = fFormats.find(key);
        if (found != fFormats.end())
            return found->second;
        lxw_format *f = workbook_add_format(fWorkbook);
        if (c.Bold)
            format_set_bold(f);
        if (c.Underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (c.Wrap)
            format_set_text_wrap(f);
        format_set_align(f, c.Align == TOverviewAlign::Centre ? LXW_ALIGN_CENTER : LXW_ALIGN_LEFT);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (c.Background >= 0) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, Rgb(c.Background));
        }
        if (c.FontColour >= 0)
            format_set_font_color(f, Rgb(c.FontColour));
        fFormats.emplace(key, f);
        return f;
    }

private:
    lxw_workbook *fWorkbook;
    std::map<std::tuple<bool, bool, bool, int, int, int>, lxw_format *> fFormats;
};

// Pixels as the spreadsheet's units: characters of the default font for widths, points for heights.
double WidthUnits(int pixels)
{
    return pixels <= 12 ? pixels / 12.0 : (pixels - 5) / 7.0;
}
double HeightPoints(int pixels)
{
    return pixels * 0.75;
}

// Asks progress whether the save goes on; done counts the rows written of every page.
class TRowProgress
{
public:
    TRowProgress(const TOverviewWorkbook::TProgress &progress, int total) : fProgress(progress), fTotal(total) {}
    void Next()
    {
        if (fProgress && !fProgress(fDone, fTotal))
            throw TSaveStopped();
        ++fDone;
    }

private:
    const TOverviewWorkbook::TProgress &fProgress;
    int fTotal;
    int fDone = 0;
};

void WriteSheet(lxw_workbook *workbook, TFormats &formats, const TOverviewSheet &sheet, bool protect,
                TRowProgress &progress)
{
    const QByteArray name = sheet.Name.left(31).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(workbook, name.isEmpty() ? nullptr : name.constData());
    if (!ws)
        throw Exception(QStringLiteral("The sheet \"%1\" could not be added.").arg(sheet.Name));
    for (int c = 0; c < sheet.ColumnCount(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), WidthUnits(sheet.ColumnWidth(c)), nullptr);
    for (int r = 0; r < sheet.RowCount(); ++r)
        if (sheet.HasRowHeight(r))
            worksheet_set_row(ws, lxw_row_t(r), HeightPoints(sheet.RowHeight(r)), nullptr);
    for (const TOverviewRange &m : sheet.Merges()) {
        const TOverviewCell *cell = sheet.FindCell(m.Column, m.Row);
        const TOverviewCell blank;
        const QByteArray text = cell ? cell->Text.toUtf8() : QByteArray();
        worksheet_merge_range(ws, lxw_row_t(m.Row), lxw_col_t(m.Column), lxw_row_t(m.LastRow), lxw_col_t(m.LastColumn),
                              text.constData(), formats.Of(cell ? *cell : blank));
    }
    for (int r = 0; r < sheet.RowCount(); ++r) {
        progress.Next();
        for (int c = 0; c < sheet.ColumnCount(); ++c) {
            const TOverviewCell *cell = sheet.FindCell(c, r);
            if (!cell || sheet.MergeAt(c, r))
                continue;
            lxw_format *format = formats.Of(*cell);
            // A question's number is a number to the spreadsheet, so that it sorts and counts as one.
            bool whole = false;
            const qlonglong number = cell->Text.toLongLong(&whole);
            if (cell->Text.isEmpty())
                worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), format);
            else if (whole && QString::number(number) == cell->Text)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), double(number), format);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cell->Text.toUtf8().constData(), format);
        }
    }
    if (protect)
        worksheet_protect(ws, nullptr, nullptr);
}

} // namespace

bool TOverviewWorkbook::Save(const QString &fileName, const std::vector<TPage> &pages, const TProgress &progress)
{
    int total = 0;
    for (const TPage &page : pages)
        if (page.Sheet)
            total += page.Sheet->RowCount();
    TRowProgress rows(progress, total);
    const auto fill = [&](lxw_workbook *wb) {
        TFormats formats(wb);
        for (const TPage &page : pages)
            if (page.Sheet)
                WriteSheet(wb, formats, *page.Sheet, page.Protected, rows);
        // The last word before the file is finished: a stop here still leaves the old file.
        rows.Next();
    };
    try {
        // The half-made workbook beside the target goes with the stop, as with any failure.
        WriteXlsxFile(fileName, fill, [&](const QString &why) { CannotWrite(fileName, why); });
    } catch (const TSaveStopped &) {
        return false;
    }
    return true;
}
