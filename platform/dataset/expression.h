#pragma once
// Filter and aggregate expressions, compiled once against a dataset's fields
// and then evaluated per row.
//
// Filter language: comparisons = <> != < > <= >=, like (% any run, _ one
// character), and, or, not, parentheses, + - * /, the functions Time(f),
// Date(f), upper(f), lower(f); literals 'text' ('' is a quote), numbers, true,
// false, null, "is null" / "is not null". A quoted literal compared with a
// field takes the field's type: dates "DD.MM.YYYY", times "hh:nn[:ss]", date-
// times "DD.MM.YYYY hh:nn:ss", numbers with ".". A comparison with a null is false.
// Aggregate expressions add sum(), count(), min(), max(), avg() and count(*).
#include "datasettypes.h"

#include <QVariant>

#include <memory>

namespace flotar {

struct ExprNode;

class CompiledExpr
{
public:
    ~CompiledExpr();
    // nullptr and the error text when the expression does not compile.
    static std::shared_ptr<CompiledExpr> compileFilter(const QString &text, const std::vector<TFieldDef> &fields,
                                                       QString *error);
    static std::shared_ptr<CompiledExpr> compileAggregate(const QString &text, const std::vector<TFieldDef> &fields,
                                                          QString *error);

    bool test(const RowCells &row) const;
    // rows[i] for every i of `which`.
    QVariant aggregate(const std::vector<RowCells> &rows, const std::vector<int> &which) const;

private:
    CompiledExpr() = default;
    std::unique_ptr<ExprNode> m_root;
    std::vector<ExprNode *> m_aggs;
};

} // namespace flotar
