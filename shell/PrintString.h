#pragma once
// Plain text printed page by page, with optional header and footer callbacks.
#include "util/Exceptions.h"

#include <QRect>

#include <functional>

class QFont;
class QPainter;
class QPrinter;
class TStringList;

TH_DECLARE_EXCEPTION(EPrinter, Exception)

// Called before (header) and after (footer) the lines of each page with the page's painter, the page number
// from 1 and the area above or below the lines; clearing carryOn stops the printing.
using TPrintStringCallback = std::function<void(QPainter &painter, int page, bool &carryOn, const QRect &area)>;

// Prints lines on printer with the font inside the margins (inches) at linesPerInch. Returns the number of
// pages, or 0 when a callback stopped the printing; then, and when only measuring, nothing is printed.
// Raises EPrinter when the margins leave no area to print in.
int PrintString(const TStringList &lines, const QFont &font, bool measureOnly, double leftMargin, double rightMargin,
                double topMargin, double bottomMargin, double linesPerInch, const TPrintStringCallback &header,
                const TPrintStringCallback &footer, QPrinter &printer);
