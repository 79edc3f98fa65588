#include "expression.h"

namespace flotar {

struct ExprNode { virtual ~ExprNode() = default; };
CompiledExpr::~CompiledExpr() = default;

std::shared_ptr<CompiledExpr> CompiledExpr::compileFilter(const QString &, const std::vector<TFieldDef> &, QString *error)
{
    if (error) *error = QStringLiteral("filter expressions are not available yet");
    return nullptr;
}
std::shared_ptr<CompiledExpr> CompiledExpr::compileAggregate(const QString &, const std::vector<TFieldDef> &, QString *error)
{
    if (error) *error = QStringLiteral("aggregates are not available yet");
    return nullptr;
}
bool CompiledExpr::test(const RowCells &) const { return true; }
QVariant CompiledExpr::aggregate(const std::vector<RowCells> &, const std::vector<int> &) const { return {}; }

} // namespace flotar
