#pragma once
// The cells of a workbook's first sheet, read from .xlsx (the package's XML) or .xls (freexl) behind one
// interface, so the import and its tests see the same values whatever the file was.
#include "util/Exceptions.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

TH_DECLARE_EXCEPTION(ESheetError, EImportError)

// Cells by 0-based row and column; a cell holds a QString, a double or a bool, an empty one nothing.
class TSheetCells
{
public:
    int RowCount() const { return fRows; }
    int ColumnCount() const { return fColumns; }
    QVariant Cell(int row, int column) const { return fCells.value(Key(row, column)); }
    // The cell as the user reads it: a number as its number format shows it (a percentage, a currency), else
    // without a trailing ".0"; booleans as "TRUE"/"FALSE".
    QString Text(int row, int column) const;
    void Set(int row, int column, const QVariant &value);
    // The number format of a cell that holds a number, as the workbook names it; empty for General.
    void SetNumberFormat(int row, int column, const QString &code);
    QString NumberFormat(int row, int column) const { return fFormats.value(Key(row, column)); }
    // Why the workbook was read only in part (it is damaged); empty when it was read whole.
    const QString &Damage() const { return fDamage; }
    void SetDamage(const QString &why) { fDamage = why; }
    // A formula saved without its value (as openpyxl and other writers that calculate nothing save one): the cell
    // reads as empty, yet it is not, and its formula is kept to say so.
    void SetUnreadFormula(int row, int column, const QString &formula);
    bool IsUnreadFormula(int row, int column) const { return fUnreadFormulas.contains(Key(row, column)); }
    QString UnreadFormula(int row, int column) const { return fUnreadFormulas.value(Key(row, column)); }

    // The limits of a sheet in the file formats read here.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

private:
    static quint64 Key(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
    // Sparse, so a cell addressed far out costs one entry and not a filled rectangle.
    QHash<quint64, QVariant> fCells;
    QHash<quint64, QString> fUnreadFormulas;
    QHash<quint64, QString> fFormats;
    QString fDamage;
    int fRows = 0;
    int fColumns = 0;
};

class TSheetReader
{
public:
    virtual ~TSheetReader() = default;
    // Throws ESheetError (or EImportError) with a message naming the file.
    virtual TSheetCells ReadFirstSheet(const QString &fileName) const = 0;
    // The reader for a file: .xlsx when it is a zip, .xls when it is a compound document, else by the name.
    static std::unique_ptr<TSheetReader> ForFile(const QString &fileName);
};

class TXlsxReader : public TSheetReader
{
public:
    TSheetCells ReadFirstSheet(const QString &fileName) const override;
};

// freexl can fault on a damaged workbook, so .xls is read by a program of its own (tollhaven-xls-read, beside this
// one) under a time and memory limit; its fault, hang or garbled output is a read error like any other.
class TXlsReader : public TSheetReader
{
public:
    struct TLimits {
        int TimeoutMs = 60000;
        int MemoryMb = 2048;
    };
    TXlsReader() = default;
    // Another reader program or other limits, as the tests give them.
    TXlsReader(QString program, TLimits limits) : fProgram(std::move(program)), fLimits(limits) {}
    TSheetCells ReadFirstSheet(const QString &fileName) const override;
    // The reader beside the running program; else the one TOLLHAVEN_XLS_READER names (a test binary stands
    // elsewhere in the build).
    static QString ReaderProgram();

private:
    QString fProgram;
    TLimits fLimits;
};

// "B12" into row 11, column 1; false when it is no cell address within the limits.
bool ParseCellAddress(QStringView address, int &row, int &column);
