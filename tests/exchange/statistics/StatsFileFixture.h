/*
 * Builds the bytes of a statistics file in memory, so that a test can hold its own sound or
 * damaged file. A record starts as zeros at its fixed size, its setters write fields at given
 * offsets and return the record for chaining, and Add appends the result to Data. The caller adds
 * records in file order: header, examination, then for each question its question record, the
 * record of its kind and the item records. Counts are not compared with the records that follow,
 * so the caller keeps them in step or breaks them on purpose.
 */
#pragma once
// Statistics files written record by record, field by field at the offsets of the file's layout, for the tests.
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstring>

class TExpWriter
{
public:
    // A zero-filled record of the size, whose fields the setters fill.
    class TRecord
    {
    public:
        explicit TRecord(int size) : fBytes(size, '\0') {}
        TRecord &U8(int at, int v)
        {
            fBytes[at] = char(v);
            return *this;
        }
        TRecord &U16(int at, int v)
        {
            qToLittleEndian<quint16>(quint16(v), fBytes.data() + at);
            return *this;
        }
        TRecord &I32(int at, int v)
        {
            // Many offsets, such as 275, are not multiples of four; the Qt call writes to
            // unaligned addresses as well.
            qToLittleEndian<qint32>(qint32(v), fBytes.data() + at);
            return *this;
        }
        TRecord &F32(int at, float v)
        {
            quint32 bits;
            std::memcpy(&bits, &v, sizeof bits);
            qToLittleEndian<quint32>(bits, fBytes.data() + at);
            return *this;
        }
        TRecord &Chars(int at, const QByteArray &text)
        {
            // As many bytes are replaced as are put in, so the record keeps its size while the
            // text ends inside it. Text reaching past the end would lengthen the record and shift
            // the ones after it.
            fBytes.replace(at, int(text.size()), text);
            return *this;
        }
        TRecord &Short(int at, const QByteArray &text)
        {
            // A length byte goes before the characters: "T" at 15 puts 1 at 15 and the letter at
            // 16. The width of the field is not checked.
            fBytes[at] = char(text.size());
            return Chars(at + 1, text);
        }
        const QByteArray &Bytes() const { return fBytes; }

    private:
        QByteArray fBytes;
    };

    QByteArray Data;

    void Add(const TRecord &r) { Data += r.Bytes(); }

    void Header(int version = 1, const QByteArray &magic = "FCtoTLHV")
    {
        Add(TRecord(265).Chars(0, magic).U8(8, version));
    }
    void Exam(int testNo, const QByteArray &date, const QByteArray &name, int questions, bool testQns = false,
              const QByteArray &subject = {}, const QByteArray &filter = {}, int cands = 100)
    {
        // The date has its length at 4 and room for ten characters at 5 to 14, right before the
        // name's length at 15.
        Add(TRecord(540)
                .I32(0, testNo)
                .Short(4, date)
                .Short(15, name)
                .I32(271, cands)
                .I32(275, questions)
                .U8(283, testQns ? 1 : 0)
                .Chars(284, subject)
                .Chars(334, filter));
    }
    void Question(int examQnNo, const QByteArray &bank, int bankQnNo, int style, int items, int resps, float mean,
                  float sd, int cands)
    {
        // The reader takes the number of item records from items for true/false questions, and
        // from resps for single answer and extended matching ones.
        Add(TRecord(287)
                .U16(0, examQnNo)
                .Chars(2, bank)
                .I32(10, bankQnNo)
                .U8(14, style)
                .I32(15, items)
                .I32(19, resps)
                .F32(23, mean)
                .F32(27, sd)
                .I32(31, cands));
    }
    void SCAQuestion(int examQnNo, int correct, float facility, float disc, float biser)
    {
        TRecord r(294);
        r.U16(0, examQnNo).I32(2, correct).F32(6, facility).F32(10, disc).F32(14, biser);
        for (int i = 0; i < 5; ++i)
            r.F32(18 + 4 * i, 0.1f * float(i + 1));
        Add(r);
    }
    void SCAItem(int examQnNo, int itemNo, int cands, int low, int mid, int top, float mean, float disc, float pc)
    {
        Add(TRecord(286)
                .U16(0, examQnNo)
                .I32(2, itemNo)
                .I32(10, cands)
                .I32(14, low)
                .I32(18, mid)
                .I32(22, top)
                .F32(26, mean)
                .F32(30, disc)
                .F32(34, pc));
    }
    void TFDQuestion(int examQnNo, float corr) { Add(TRecord(262).U16(0, examQnNo).F32(2, corr)); }
    // The answer counts are true, false, don't know, blank, multi; the percentage means of don't know, false and
    // true follow.
    void TFDItem(int examQnNo, int itemNo, int cands, int correct, int cTrue, int cFalse, int cDK, float facility,
                 float meanRight = 10, float pcDK = 50, float pcFalse = 40, float pcTrue = 60)
    {
        TRecord r(370);
        // The file holds these counts in the reverse of the parameter order: multi at 14 and blank
        // at 18, both 0 here, then don't know, false and true.
        r.U16(0, examQnNo).I32(2, itemNo).I32(6, cands).I32(10, correct).I32(14, 0).I32(18, 0);
        r.I32(22, cDK).I32(26, cFalse).I32(30, cTrue);
        // The thirds get 1 to 9: low, middle and top for right answers, then for wrong, then for
        // void.
        for (int i = 0; i < 9; ++i)
            r.I32(34 + 4 * i, i + 1);
        r.F32(70, meanRight).F32(74, 5).F32(78, 2).F32(82, facility).F32(86, 0.3f).F32(90, 0.4f);
        for (int i = 0; i < 5; ++i)
            r.F32(94 + 4 * i, 0.2f);
        r.F32(114, 0.1f).F32(118, 0.2f).F32(122, 0.3f).F32(126, pcDK).F32(130, pcFalse).F32(134, pcTrue);
        Add(r);
    }
    void EMIQuestion(int examQnNo, int maxResponses, float facility)
    {
        Add(TRecord(294).U16(0, examQnNo).I32(2, maxResponses).F32(6, facility).F32(10, 0.2f).F32(14, 0.3f));
    }
    void EMIItem(int examQnNo, int itemNo, bool correct, float marked, int cands)
    {
        Add(TRecord(299)
                .U16(0, examQnNo)
                .I32(2, itemNo)
                .U8(6, correct ? 1 : 0)
                .F32(7, marked)
                .F32(11, 0)
                .I32(15, cands)
                .I32(19, 1)
                .I32(23, 2)
                .I32(27, 3)
                .F32(31, 12)
                .F32(35, 0.25f)
                .F32(39, 55));
    }
    void OSCEQuestion(int examQnNo, int sheets, int cands, int passed, float facility)
    {
        // The sheet count is one less than the number of sheet records that must follow: 1 goes
        // with two OSCESheet calls.
        Add(TRecord(278).U16(0, examQnNo).I32(2, sheets).I32(6, cands).I32(10, passed).F32(14, facility).F32(18, 0.5f));
    }
    void OSCESheet(int examQnNo, int items) { Add(TRecord(264).U16(0, examQnNo).U16(2, 1).I32(4, items)); }
    void OSCEItem(int examQnNo, int itemNo, int resps, int cands, float mean)
    {
        // resps must equal the number of OSCEResp records added right after this item.
        Add(TRecord(290)
                .U16(0, examQnNo)
                .I32(2, itemNo)
                .I32(6, resps)
                .I32(10, cands)
                .I32(14, cands / 2)
                .F32(18, mean)
                .F32(22, 1)
                .F32(26, 0.5f)
                .F32(30, 0.4f));
    }
    void OSCEResp(int examQnNo, int itemNo, int respNo, int cands, float mean)
    {
        Add(TRecord(290)
                .U16(0, examQnNo)
                .I32(2, itemNo)
                .I32(6, respNo)
                .I32(10, cands)
                .I32(14, cands / 2)
                .F32(18, mean)
                .F32(22, 1)
                .F32(26, 0.6f)
                .F32(30, 0.3f));
    }
};
