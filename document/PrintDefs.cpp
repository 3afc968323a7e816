#include "document/PrintDefs.h"

#include "data/dmTHADOData.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "util/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

TOvPaperSize PaperSizeFromName(const QString &name)
{
    for (int i = 0; i < PaperSizeCount; ++i)
        if (PaperSizeNames[i] == name)
            return TOvPaperSize(i);
    return opsA4;
}

QString LengthToText(int hundredths, TOvUnits units)
{
    const double value = units == suCm ? hundredths * 2.54 / 100.0 : hundredths / 100.0;
    return FloatToStrF(value, ffFixed, 6, 2, LocalFormatSettings());
}

int LengthFromText(const QString &text, TOvUnits units)
{
    double value = 0;
    if (!TryStrToFloat(text, value, LocalFormatSettings()) || !std::isfinite(value))
        value = 0;
    if (units == suCm)
        value /= 2.54;
    // Ties go to the even neighbour, as the default rounding mode does.
    const double rounded = std::nearbyint(value * 100.0);
    if (rounded >= double(INT_MAX))
        return INT_MAX;
    if (rounded <= double(INT_MIN))
        return INT_MIN;
    return int(rounded);
}

TRect ReportPageMargins(const TReportOptions &options)
{
    // Without a format style the page keeps the inch at top and bottom that the preview gives a margin left
    // unset, stated in the file, so that every reader lays it out alike rather than by its own default.
    return options.Format ? options.Format->PageMargins : TRect{125, 100, 125, 100};
}

double ReportTextWidthInches(const TReportOptions &options)
{
    const TRect margins = ReportPageMargins(options);
    return std::max(1.0, PaperWidthsInch[options.PaperSize] - (margins.Left + margins.Right) / 100.0);
}

std::shared_ptr<TCustomBank> ReadSharedBankRow(const QString &bank)
{
    if (bank.isEmpty() || !MainConnection().isOpen())
        return nullptr;
    auto row = std::make_shared<TCustomBank>();
    if (!row->LoadFromDatabase(MainConnection(), bank))
        return nullptr;
    return row;
}

TCustomBank *SharedBankRow(const TReportOptions &options, const TQuestion &question)
{
    TCustomBank *row = options.BankRow.get();
    return row && row->FileName().compare(question.BankName().trimmed(), Qt::CaseInsensitive) == 0 ? row : nullptr;
}
