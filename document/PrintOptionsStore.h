#pragma once
// Where the report options live: root "Printing" of the settings table, one section per user and kind of output
// ("<user> Reports", "<user> PreviewReports", "<user> ExamReports" and the same three ending in "Export").
#include "document/PrintDefs.h"

#include <QString>

class TCustomIniFile;
class TFormat;
template <typename T> class TStringListOf;

class TPrintOptionsStore
{
public:
    QString UserName;
    bool ExamPrint = false;
    // Forced RTF or CSV output keeps its options apart from the other prints.
    bool ExportSection = false;

    // The user, a blank, "Exam" (an examination print keeps preview and other outputs together), "Preview" or
    // nothing, then "Export" or "Reports".
    QString Section(TOvOutputDevice device) const;

    // Fills the keyed fields of options from the section of device on the settings connection; the fields
    // without a key (file name, numbering, language ...) are left alone.
    void Load(TOvOutputDevice device, TReportOptions &options) const;
    // Writes the keyed fields into the section of options.OutputDevice; only changed keys reach the table.
    void Save(const TReportOptions &options) const;

    static void Read(TCustomIniFile &ini, const QString &section, TReportOptions &options);
    static void Write(TCustomIniFile &ini, const QString &section, const TReportOptions &options);
    // Format becomes a copy of the style named FormatStyle (name compared without case) and the blank-line counts
    // come from it; without such a style Format is none and the counts stay.
    static void ApplyFormatStyle(TReportOptions &options, const TStringListOf<TFormat> &styles);
    // Copies a style for a record; copies of the record share it.
    static std::shared_ptr<const TFormat> CopyStyle(const TFormat &style);
};
