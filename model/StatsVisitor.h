#pragma once
// A question's statistics entry hands itself, as its own class, to a visitor: the record of its style. Reports and
// exports visit an entry they only read; the statistics window visits one it changes. A new kind of record adds its
// Visit here, and every visitor then fails to compile until it knows it.
#include <type_traits>

class TSCAQnStats;
class TSTFQnStats;
class TMTFQnStats;
class TEMQnStats;
class TSWAQnStats;
class TEssayQnStats;
class TOSCEQnStats;

template <bool Const> class TQnStatsVisitorOf
{
protected:
    template <class T> using Ref = std::conditional_t<Const, const T &, T &>;

public:
    virtual ~TQnStatsVisitorOf() = default;
    virtual void Visit(Ref<TSCAQnStats> stats) = 0;
    virtual void Visit(Ref<TMTFQnStats> stats) = 0;
    virtual void Visit(Ref<TSTFQnStats> stats) = 0;
    virtual void Visit(Ref<TEMQnStats> stats) = 0;
    virtual void Visit(Ref<TEssayQnStats> stats) = 0;
    virtual void Visit(Ref<TSWAQnStats> stats) = 0;
    virtual void Visit(Ref<TOSCEQnStats> stats) = 0;
};

using TQnStatsVisitor = TQnStatsVisitorOf<true>;
// The statistics window's pages show and take a record's values.
using TStatsWindowVisitor = TQnStatsVisitorOf<false>;
