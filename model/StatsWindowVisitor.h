#pragma once
// The statistics window's hook on the records: each kind of record hands itself, as its own class, to the page
// that shows and takes its values. A new kind of record adds its Visit here, and every page then fails to compile
// until it knows the new kind.
class TQnStats;
class TSCAQnStats;
class TSTFQnStats;
class TMTFQnStats;
class TEMQnStats;
class TSWAQnStats;
class TEssayQnStats;
class TOSCEQnStats;

class TStatsWindowVisitor
{
public:
    virtual ~TStatsWindowVisitor() = default;
    // A record of no style: the window shows only the use's own values.
    virtual void Visit(TQnStats &record) = 0;
    virtual void Visit(TSCAQnStats &record) = 0;
    virtual void Visit(TSTFQnStats &record) = 0;
    virtual void Visit(TMTFQnStats &record) = 0;
    virtual void Visit(TEMQnStats &record) = 0;
    virtual void Visit(TSWAQnStats &record) = 0;
    virtual void Visit(TEssayQnStats &record) = 0;
    virtual void Visit(TOSCEQnStats &record) = 0;
};
