/*
 * Names the style codes of question records and decides which bank question styles can take them;
 * a code outside 0 to 3 gets an empty name and fits no style.
 */
#include "exchange/FCtoTLHV.h"

QString ExchangeStyleName(int fileStyle)
{
    static const char *const names[ExchangeStyleCount] = {"TFD", "SCA", "OSCE", "EMI"};
    return fileStyle >= 0 && fileStyle < ExchangeStyleCount ? QString::fromLatin1(names[fileStyle]) : QString();
}

bool StyleCompatible(int fileStyle, TQuestionStyle questionStyle)
{
    // qsExtended fits both exSCA and exEMI, so a bank style alone does not settle the file code.
    switch (fileStyle) {
    case exTFD:
        return questionStyle == qsMultipleTF || questionStyle == qsSingleTF;
    case exSCA:
        return questionStyle == qsNone || questionStyle == qsSingleCA || questionStyle == qsMultipleCA ||
               questionStyle == qsExtended;
    case exOSCE:
        return questionStyle == qsEssay || questionStyle == qsShortEssay || questionStyle == qsOSCE ||
               questionStyle == qsPMP;
    case exEMI:
        return questionStyle == qsExtended;
    }
    return false;
}
