#pragma once
// The first sheet of an .xls workbook read in this process, through freexl and the formula records it leaves out.
// Only the .xls reader program calls it: freexl can fault on a damaged file, which must not take the program down.
#include "exchange/office/SheetReader.h"

// Throws ESheetError whose message says why, for the caller to name the file.
TSheetCells ReadXlsWorkbook(const QString &fileName);
