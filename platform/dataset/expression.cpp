/*
 * Compiles filter and aggregate expressions over a list of field definitions into a tree of
 * ExprNode, then evaluates the tree on rows. Parser is a recursive-descent parser with one token
 * of lookahead, with levels from low to high precedence: or, and, not, comparison (with like and
 * is null), additive, multiplicative, unary and primary. Each node gets its value kind at compile
 * time. coerce retypes a literal beside a typed operand, and any mismatch in kinds throws
 * CompileError, which compileFilter and compileAggregate turn into an error text. Aggregate nodes
 * register in m_aggs; aggregate() first computes each one over the chosen rows, then evaluates the
 * root.
 */
#include "expression.h"

#include "datasetvalues.h"

#include "cp1250.h"
#include "datetime.h"
#include "numbers.h"

#include <cmath>

namespace flotar {

namespace {

enum class VK { Null, Bool, Num, Text, Stamp };
// Tells coerce whether to read a literal as a date, a time or a date-time.
enum class SK { DateTime, Date, Time }; // what a stamp holds, for literal conversion

// A run-time value: only the member for its kind k has meaning, and the default is Null.
struct EV
{
    VK k = VK::Null;
    qint64 i = 0;   // Bool, Stamp (ms)
    double d = 0;   // Num
    QString s;      // Text
};

struct CompileError
{
    QString text;
};

// Every compile error leaves through this exception, which only the two compile functions catch.
[[noreturn]] void fail(const QString &t) { throw CompileError{t}; }

} // namespace

// type and stamp are fixed when the node is built; literal and token let coerce parse a literal's
// source text again as another kind.
struct ExprNode
{
    VK type = VK::Null;
    SK stamp = SK::DateTime;
    bool literal = false;
    QString token; // literal's source text
    virtual ~ExprNode() = default;
    virtual EV eval(const RowCells &row) const = 0;
};

namespace {

using Node = std::unique_ptr<ExprNode>;

struct LitNode : ExprNode
{
    EV v;
    explicit LitNode(EV value) : v(std::move(value)) { type = v.k; literal = true; }
    EV eval(const RowCells &) const override { return v; }
};

struct FieldNode : ExprNode
{
    int idx;
    FieldType ft;
    // Temporal fields give Stamp, Boolean gives Bool, numeric types give Num, and the rest, text
    // and Blob, give Text.
    FieldNode(int i, FieldType t) : idx(i), ft(t)
    {
        if (isTemporalType(t)) {
            type = VK::Stamp;
            stamp = t == FieldType::Date ? SK::Date : t == FieldType::Time ? SK::Time : SK::DateTime;
        } else if (t == FieldType::Boolean) {
            type = VK::Bool;
        } else if (isNumericType(t)) {
            type = VK::Num;
        } else {
            type = VK::Text;
        }
    }
    EV eval(const RowCells &row) const override
    {
        // idx indexes the row, so the row must hold a cell for every field the expression was
        // compiled against.
        const Cell &c = row[size_t(idx)];
        EV v;
        switch (c.index()) {
        case 0: break;
        case 1:
            // An integer cell takes the node's kind. Example: an Integer 7 becomes Num 7.0, while
            // a Date or a Boolean keeps its qint64 in i.
            v.k = type;
            if (type == VK::Num) v.d = double(std::get<qint64>(c));
            else v.i = std::get<qint64>(c);
            break;
        case 2: v.k = VK::Num; v.d = std::get<double>(c); break;
        case 3: v.k = VK::Text; v.s = std::get<QString>(c); break;
        // Blob bytes are decoded as CP1250 text.
        default: v.k = VK::Text; v.s = fromCp1250(std::get<QByteArray>(c)); break;
        }
        return v;
    }
};

struct UnaryFn : ExprNode
{
    enum Fn { Time, Date, Upper, Lower, Neg, Not, IsNull, IsNotNull } fn;
    Node a;
    UnaryFn(Fn f, Node arg) : fn(f), a(std::move(arg))
    {
        switch (fn) {
        case Time: type = VK::Stamp; stamp = SK::Time; break;
        case Date: type = VK::Stamp; stamp = SK::Date; break;
        case Upper: case Lower: type = VK::Text; break;
        // Neg keeps its operand's kind, and negating a stamp negates its milliseconds.
        case Neg: type = a->type; stamp = a->stamp; break;
        default: type = VK::Bool; break;
        }
    }
    EV eval(const RowCells &row) const override
    {
        EV v = a->eval(row);
        switch (fn) {
        // Functions given a value of another kind pass it through unchanged, so a null stays null.
        case Time: if (v.k == VK::Stamp) v.i = timeOfDayMs(v.i); break;
        case Date: if (v.k == VK::Stamp) v.i = dateOnlyMs(v.i); break;
        case Upper: if (v.k == VK::Text) v.s = v.s.toUpper(); break;
        case Lower: if (v.k == VK::Text) v.s = v.s.toLower(); break;
        case Neg:
            if (v.k == VK::Num) v.d = -v.d;
            else if (v.k == VK::Stamp) v.i = -v.i;
            break;
        // Not treats null and non-Bool values as false. Example: with x null, "x = 1" is false, so
        // "not (x = 1)" is true.
        case Not: { EV r; r.k = VK::Bool; r.i = !(v.k == VK::Bool && v.i); return r; }
        case IsNull: { EV r; r.k = VK::Bool; r.i = v.k == VK::Null; return r; }
        case IsNotNull: { EV r; r.k = VK::Bool; r.i = v.k != VK::Null; return r; }
        }
        return v;
    }
};

struct LogicNode : ExprNode
{
    bool isAnd;
    Node a, b;
    LogicNode(bool andOp, Node l, Node r) : isAnd(andOp), a(std::move(l)), b(std::move(r)) { type = VK::Bool; }
    EV eval(const RowCells &row) const override
    {
        EV r;
        r.k = VK::Bool;
        const EV x = a->eval(row);
        // Short-circuit: the right side is evaluated only when the left does not already decide
        // the result.
        const bool xa = x.k == VK::Bool && x.i;
        if (isAnd && !xa) return r;
        if (!isAnd && xa) { r.i = 1; return r; }
        const EV y = b->eval(row);
        r.i = y.k == VK::Bool && y.i;
        return r;
    }
};

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// The caller guarantees both sides are the same kind. Bool and Stamp compare i, and text compares
// case-sensitively.
int compareEV(const EV &x, const EV &y)
{
    switch (x.k) {
    case VK::Num: return x.d < y.d ? -1 : (x.d > y.d ? 1 : 0);
    case VK::Text: { const int c = QString::compare(x.s, y.s); return c < 0 ? -1 : (c > 0 ? 1 : 0); }
    default: return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
    }
}

struct CmpNode : ExprNode
{
    Op op;
    Node a, b;
    CmpNode(Op o, Node l, Node r) : op(o), a(std::move(l)), b(std::move(r)) { type = VK::Bool; }
    EV eval(const RowCells &row) const override
    {
        EV r;
        r.k = VK::Bool;
        const EV x = a->eval(row);
        // A null on either side, or kinds that differ at run time, give false for every operator,
        // "<>" included, so "x <> 1" is false where x is null.
        if (x.k == VK::Null) return r;
        const EV y = b->eval(row);
        if (y.k == VK::Null || x.k != y.k) return r;
        const int c = compareEV(x, y);
        switch (op) {
        case Op::Eq: r.i = c == 0; break;
        case Op::Ne: r.i = c != 0; break;
        case Op::Lt: r.i = c < 0; break;
        case Op::Gt: r.i = c > 0; break;
        case Op::Le: r.i = c <= 0; break;
        case Op::Ge: r.i = c >= 0; break;
        }
        return r;
    }
};

// SQL-style pattern: % any run, _ one character.
bool likeMatch(QStringView s, QStringView p)
{
    // Greedy match that backtracks to the last '%': starP marks that '%' and starS where its match
    // began. Example: "abc" against "a%c" first fails 'c' against 'b', then lets '%' take "b", and
    // matches.
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == QLatin1Char('_') || (p[pi] != QLatin1Char('%') && p[pi] == s[si]))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == QLatin1Char('%')) {
            starP = pi++;
            starS = si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing '%' marks match the empty rest.
    while (pi < p.size() && p[pi] == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

struct LikeNode : ExprNode
{
    Node a, b;
    LikeNode(Node l, Node r) : a(std::move(l)), b(std::move(r)) { type = VK::Bool; }
    EV eval(const RowCells &row) const override
    {
        EV r;
        r.k = VK::Bool;
        const EV x = a->eval(row);
        // A non-text value on either side gives false.
        if (x.k != VK::Text) return r;
        const EV y = b->eval(row);
        if (y.k != VK::Text) return r;
        r.i = likeMatch(x.s, y.s);
        return r;
    }
};

struct ArithNode : ExprNode
{
    QChar op;
    Node a, b;
    ArithNode(QChar o, Node l, Node r) : op(o), a(std::move(l)), b(std::move(r)) {}
    EV eval(const RowCells &row) const override
    {
        const EV x = a->eval(row);
        const EV y = b->eval(row);
        EV r;
        if (x.k == VK::Null || y.k == VK::Null)
            return r;
        // Text joins text whatever the operator, because parseAdd admits text only with '+'.
        if (x.k == VK::Text && y.k == VK::Text) { r.k = VK::Text; r.s = x.s + y.s; return r; }
        // The number counts days: date + 1.5 adds 129600000 ms.
        if (x.k == VK::Stamp && y.k == VK::Num) { r.k = VK::Stamp; r.i = x.i + qint64(std::llround((op == QLatin1Char('-') ? -y.d : y.d) * kMsDay)); return r; }
        // Two stamps 36 hours apart give 1.5; parseAdd allows this only with '-'.
        if (x.k == VK::Stamp && y.k == VK::Stamp) { r.k = VK::Num; r.d = double(x.i - y.i) / kMsDay; return r; }
        // Any other pair of kinds, such as Bool with Num, gives null.
        if (x.k != VK::Num || y.k != VK::Num) return r;
        r.k = VK::Num;
        switch (op.unicode()) {
        case '+': r.d = x.d + y.d; break;
        case '-': r.d = x.d - y.d; break;
        case '*': r.d = x.d * y.d; break;
        default:
            // Division by zero gives null rather than infinity.
            if (y.d == 0) return EV();
            r.d = x.d / y.d;
        }
        return r;
    }
};

struct AggNode : ExprNode
{
    enum Fn { Sum, Count, Min, Max, Avg } fn;
    Node a; // null for count(*)
    // Filled in by compute before the root is evaluated, so eval ignores its row.
    mutable EV cached;
    AggNode(Fn f, Node arg) : fn(f), a(std::move(arg))
    {
        // min and max keep their argument's kind, so a date stays a Stamp; the others give Num.
        type = (fn == Min || fn == Max) && a ? a->type : VK::Num;
        if (a) stamp = a->stamp;
    }
    EV eval(const RowCells &) const override { return cached; }
    void compute(const std::vector<RowCells> &rows, const std::vector<int> &which) const
    {
        EV r;
        double sum = 0;
        qint64 n = 0;
        for (int w : which) {
            // count(*) counts every selected row, while count(x) counts only rows where x is not
            // null.
            if (!a) { ++n; continue; }
            const EV v = a->eval(rows[size_t(w)]);
            if (v.k == VK::Null) continue;
            ++n;
            if (fn == Sum || fn == Avg) sum += v.k == VK::Num ? v.d : double(v.i);
            if ((fn == Min || fn == Max) && (r.k == VK::Null || (fn == Min ? compareEV(v, r) < 0 : compareEV(v, r) > 0)))
                r = v;
        }
        // With no non-null values, sum, avg, min and max give null but count gives 0. Example: avg
        // over 2, 4 and null has n 2 and sum 6, giving 3.
        if (fn == Count) { r.k = VK::Num; r.d = double(n); }
        else if (fn == Sum && n) { r.k = VK::Num; r.d = sum; }
        else if (fn == Avg && n) { r.k = VK::Num; r.d = sum / double(n); }
        cached = r;
    }
};

// ------------------------------------------------------------------ parser

struct Token
{
    enum Kind { End, Ident, Field, Number, String, Sym } kind = End;
    QString text;
    int pos = 0;
};

// Keeps references to the text, the fields and the aggregate list, which must outlive it; m_p is
// the position just past the current token.
class Parser
{
public:
    Parser(const QString &text, const std::vector<TFieldDef> &fields, bool aggregates, std::vector<ExprNode *> &aggs)
        : m_s(text), m_fields(fields), m_aggregates(aggregates), m_aggs(aggs)
    {
        // Reads the first token, so m_tok always holds the lookahead.
        next();
    }

    Node parseAll()
    {
        Node n = parseOr();
        // The whole text must be used up: "a = 1 2" fails at '2'.
        if (m_tok.kind != Token::End)
            fail(QStringLiteral("unexpected %1 at position %2").arg(describe(m_tok)).arg(m_tok.pos + 1));
        return n;
    }

private:
    QString describe(const Token &t) const
    {
        return t.kind == Token::End ? QStringLiteral("end of expression") : QStringLiteral("'%1'").arg(t.text);
    }

    void next()
    {
        const QString &s = m_s;
        int i = m_p;
        while (i < s.size() && s[i].isSpace())
            ++i;
        m_tok = Token();
        m_tok.pos = i;
        if (i >= s.size()) {
            m_p = i;
            return;
        }
        const QChar c = s[i];
        // Single-quoted text, in which '' stands for one quote: 'it''s' reads as it's.
        if (c == QLatin1Char('\'')) {
            QString out;
            ++i;
            for (;;) {
                if (i >= s.size())
                    fail(QStringLiteral("unterminated text starting at position %1").arg(m_tok.pos + 1));
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += s[i++];
            }
            m_tok.kind = Token::String;
            m_tok.text = out;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int end = s.indexOf(close, i + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated field name at position %1").arg(i + 1));
            m_tok.kind = Token::Field;
            m_tok.text = s.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < s.size() && s[i + 1].isDigit())) {
            int j = i;
            while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            if (j < s.size() && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < s.size() && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < s.size() && s[k].isDigit()) {
                    j = k;
                    while (j < s.size() && s[j].isDigit())
                        ++j;
                }
            }
            m_tok.kind = Token::Number;
            m_tok.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            m_tok.kind = Token::Ident;
            m_tok.text = s.mid(i, j - i);
            i = j;
        } else {
            // Two-character operators are tried first so that "<=" is not split into '<' and '='.
            static const char *two[] = {"<>", "<=", ">=", "!="};
            m_tok.kind = Token::Sym;
            for (const char *t : two)
                if (s.mid(i, 2) == QLatin1String(t)) {
                    m_tok.text = QLatin1String(t);
                    i += 2;
                    m_p = i;
                    return;
                }
            if (!QStringLiteral("=<>()+-*/,").contains(c))
                fail(QStringLiteral("unexpected character '%1' at position %2").arg(c).arg(i + 1));
            m_tok.text = c;
            ++i;
        }
        m_p = i;
    }

    bool isKeyword(const char *kw) const
    {
        // Keywords match without regard to case.
        return m_tok.kind == Token::Ident && m_tok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    bool isSym(const char *s) const { return m_tok.kind == Token::Sym && m_tok.text == QLatin1String(s); }
    void expectSym(const char *s)
    {
        if (!isSym(s))
            fail(QStringLiteral("expected '%1' but found %2 at position %3").arg(QLatin1String(s), describe(m_tok)).arg(m_tok.pos + 1));
        next();
    }

    static void needBool(const Node &n, const char *what)
    {
        if (n->type != VK::Bool)
            fail(QStringLiteral("'%1' needs conditions on both sides").arg(QLatin1String(what)));
    }

    Node parseOr()
    {
        Node l = parseAnd();
        while (isKeyword("or")) {
            next();
            Node r = parseAnd();
            // The kinds are checked after both sides are parsed: "a or 1" fails.
            needBool(l, "or");
            needBool(r, "or");
            l = std::make_unique<LogicNode>(false, std::move(l), std::move(r));
        }
        return l;
    }

    Node parseAnd()
    {
        Node l = parseNot();
        while (isKeyword("and")) {
            next();
            Node r = parseNot();
            needBool(l, "and");
            needBool(r, "and");
            l = std::make_unique<LogicNode>(true, std::move(l), std::move(r));
        }
        return l;
    }

    Node parseNot()
    {
        if (isKeyword("not")) {
            next();
            Node a = parseNot();
            needBool(a, "not");
            return std::make_unique<UnaryFn>(UnaryFn::Not, std::move(a));
        }
        return parseCmp();
    }

    // A literal beside a typed operand takes that operand's type.
    static void coerce(Node &lit, const ExprNode &other)
    {
        // Only a literal beside a non-literal of another kind changes. Two literals stay as they
        // are, so '1' = 1 fails in parseCmp, and a null literal stays null.
        if (!lit->literal || other.literal || lit->type == other.type || lit->type == VK::Null)
            return;
        // The source text is parsed again, not the value: 12 beside a text becomes "12", and 'abc'
        // beside a number fails.
        const QString t = lit->token;
        EV v;
        bool ok = false;
        switch (other.type) {
        case VK::Text:
            v.k = VK::Text;
            v.s = t;
            ok = true;
            break;
        case VK::Num:
            v.k = VK::Num;
            v.d = parseFloat(t, &ok);
            break;
        case VK::Bool: {
            bool b = false;
            ok = parseBoolText(t, b);
            v.k = VK::Bool;
            v.i = b;
            break;
        }
        case VK::Stamp: {
            v.k = VK::Stamp;
            // A number beside a stamp is read as a day count through dayCountToMs.
            if (lit->type == VK::Num) {
                v.i = dayCountToMs(parseFloat(t, &ok));
                break;
            }
            if (other.stamp == SK::Time) {
                const QTime tm = parseTime(t, &ok);
                v.i = tm.msecsSinceStartOfDay();
                break;
            }
            QDateTime dt = parseDateTime(t, &ok);
            // A date-time field also accepts a bare time, which is put on 30.12.1899, day zero of
            // the millisecond scale.
            if (!ok && other.stamp == SK::DateTime) {
                const QTime tm = parseTime(t, &ok);
                dt = naive(QDate(1899, 12, 30), tm);
            }
            v.i = ok ? dateTimeToMs(dt) : 0;
            // A Date field drops the time part of the literal.
            if (other.stamp == SK::Date)
                v.i = dateOnlyMs(v.i);
            break;
        }
        default:
            break;
        }
        if (!ok)
            fail(QStringLiteral("'%1' is not a valid %2").arg(t, other.type == VK::Num ? QStringLiteral("number")
                                                                 : other.type == VK::Bool ? QStringLiteral("boolean")
                                                                 : other.stamp == SK::Time ? QStringLiteral("time")
                                                                 : other.stamp == SK::Date ? QStringLiteral("date")
                                                                                           : QStringLiteral("date and time")));
        auto n = std::make_unique<LitNode>(v);
        n->token = t;
        lit = std::move(n);
    }

    Node parseCmp()
    {
        Node l = parseAdd();
        // Handles "x is null" and "x is not null" on one operand.
        if (isKeyword("is")) {
            next();
            bool negate = false;
            if (isKeyword("not")) {
                negate = true;
                next();
            }
            if (!isKeyword("null"))
                fail(QStringLiteral("expected 'null' at position %1").arg(m_tok.pos + 1));
            next();
            return std::make_unique<UnaryFn>(negate ? UnaryFn::IsNotNull : UnaryFn::IsNull, std::move(l));
        }
        bool notLike = false;
        // A "not" after an operand can only begin "not like".
        if (isKeyword("not")) {
            // "a not like b"
            next();
            if (!isKeyword("like"))
                fail(QStringLiteral("expected 'like' at position %1").arg(m_tok.pos + 1));
            notLike = true;
        }
        if (isKeyword("like")) {
            next();
            Node r = parseAdd();
            // Coercing in both directions lets either side be the literal; like then requires text
            // on both sides.
            coerce(r, *l);
            coerce(l, *r);
            if (l->type != VK::Text || r->type != VK::Text)
                fail(QStringLiteral("'like' compares texts"));
            Node n = std::make_unique<LikeNode>(std::move(l), std::move(r));
            // Because LikeNode gives false for null, "x not like 'a%'" is true where x is null.
            return notLike ? std::make_unique<UnaryFn>(UnaryFn::Not, std::move(n)) : std::move(n);
        }
        static const struct { const char *s; Op op; } ops[] = {
            {"=", Op::Eq}, {"<>", Op::Ne}, {"!=", Op::Ne}, {"<", Op::Lt}, {">", Op::Gt}, {"<=", Op::Le}, {">=", Op::Ge},
        };
        for (const auto &o : ops) {
            if (!isSym(o.s))
                continue;
            next();
            Node r = parseAdd();
            coerce(r, *l);
            coerce(l, *r);
            // A null literal passes this check, so "x = null" compiles but is always false at run
            // time.
            if (l->type != r->type && l->type != VK::Null && r->type != VK::Null)
                fail(QStringLiteral("cannot compare values of different kinds ('%1')").arg(QLatin1String(o.s)));
            // Only one comparison per level: in "a = b = c" the second '=' makes parseAll fail.
            return std::make_unique<CmpNode>(o.op, std::move(l), std::move(r));
        }
        return l;
    }

    Node parseAdd()
    {
        Node l = parseMul();
        while (isSym("+") || isSym("-")) {
            const QChar op = m_tok.text[0];
            next();
            Node r = parseMul();
            // The node is built first so coerce can retype its children in place.
            l = std::make_unique<ArithNode>(op, std::move(l), std::move(r));
            auto *a = static_cast<ArithNode *>(l.get());
            coerce(a->b, *a->a);
            coerce(a->a, *a->b);
            const VK x = a->a->type, y = a->b->type;
            if (x == VK::Text && y == VK::Text && op == QLatin1Char('+'))
                a->type = VK::Text;
            else if (x == VK::Stamp && y == VK::Num)
                a->type = VK::Stamp, a->stamp = a->a->stamp;
            else if (x == VK::Stamp && y == VK::Stamp && op == QLatin1Char('-'))
                a->type = VK::Num;
            else if ((x == VK::Num || x == VK::Null) && (y == VK::Num || y == VK::Null))
                a->type = VK::Num;
            else
                fail(QStringLiteral("'%1' cannot combine these values").arg(op));
        }
        return l;
    }

    Node parseMul()
    {
        Node l = parseUnary();
        while (isSym("*") || isSym("/")) {
            const QChar op = m_tok.text[0];
            next();
            Node r = parseUnary();
            // A text literal beside '*' or '/' is read as a number, with a temporary Float field
            // as the target: '2' * 3 gives 6.
            if (l->literal && l->type == VK::Text) coerce(l, FieldNode(0, FieldType::Float));
            if (r->literal && r->type == VK::Text) coerce(r, FieldNode(0, FieldType::Float));
            if ((l->type != VK::Num && l->type != VK::Null) || (r->type != VK::Num && r->type != VK::Null))
                fail(QStringLiteral("'%1' needs numbers").arg(op));
            l = std::make_unique<ArithNode>(op, std::move(l), std::move(r));
            l->type = VK::Num;
        }
        return l;
    }

    Node parseUnary()
    {
        if (isSym("-")) {
            next();
            Node a = parseUnary();
            if (a->type != VK::Num && a->type != VK::Stamp)
                fail(QStringLiteral("'-' needs a number"));
            // A negated numeric literal is folded into the literal, and its token gains '-' so
            // that coerce reads "-5".
            if (a->literal && a->type == VK::Num) {
                static_cast<LitNode *>(a.get())->v.d = -static_cast<LitNode *>(a.get())->v.d;
                a->token = QLatin1Char('-') + a->token;
                return a;
            }
            return std::make_unique<UnaryFn>(UnaryFn::Neg, std::move(a));
        }
        if (isSym("+")) {
            next();
            return parseUnary();
        }
        return parsePrimary();
    }

    Node fieldNode(const QString &name, int pos)
    {
        // In aggregate expressions, fields may appear only inside an aggregate's argument: "sum(a)
        // / count(*)" compiles, "a + sum(b)" fails.
        if (m_aggregates && !m_inAggregate)
            fail(QStringLiteral("field '%1' stands outside an aggregate function").arg(name));
        // The first field whose name matches without regard to case is used.
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return std::make_unique<FieldNode>(int(i), m_fields[i].type);
        fail(QStringLiteral("field '%1' not found (position %2)").arg(name).arg(pos + 1));
    }

    Node parsePrimary()
    {
        const Token t = m_tok;
        switch (t.kind) {
        case Token::End:
            fail(QStringLiteral("expression incomplete"));
        case Token::String: {
            next();
            EV v;
            v.k = VK::Text;
            v.s = t.text;
            auto n = std::make_unique<LitNode>(v);
            n->token = t.text;
            return n;
        }
        case Token::Number: {
            next();
            bool ok = false;
            EV v;
            v.k = VK::Num;
            v.d = parseFloat(t.text, &ok);
            if (!ok)
                fail(QStringLiteral("'%1' is not a valid number").arg(t.text));
            auto n = std::make_unique<LitNode>(v);
            n->token = t.text;
            return n;
        }
        case Token::Field:
            next();
            return fieldNode(t.text, t.pos);
        case Token::Sym:
            if (t.text == QLatin1String("(")) {
                next();
                Node n = parseOr();
                expectSym(")");
                return n;
            }
            fail(QStringLiteral("unexpected '%1' at position %2").arg(t.text).arg(t.pos + 1));
        case Token::Ident:
            break;
        }
        next();
        const QString id = t.text.toLower();
        if (id == QLatin1String("null")) return std::make_unique<LitNode>(EV());
        if (id == QLatin1String("true") || id == QLatin1String("false")) {
            EV v;
            v.k = VK::Bool;
            v.i = id == QLatin1String("true");
            return std::make_unique<LitNode>(v);
        }
        // Reserved words cannot be bare field names, though they can be bracketed, as in [and].
        if (id == QLatin1String("and") || id == QLatin1String("or") || id == QLatin1String("like") || id == QLatin1String("not")
            || id == QLatin1String("is"))
            fail(QStringLiteral("unexpected '%1' at position %2").arg(t.text).arg(t.pos + 1));
        // A bare identifier not followed by '(' is a field name.
        if (!isSym("("))
            return fieldNode(t.text, t.pos);
        next();
        static const struct { const char *name; int fn; } aggs[] = {
            {"sum", AggNode::Sum}, {"count", AggNode::Count}, {"min", AggNode::Min}, {"max", AggNode::Max}, {"avg", AggNode::Avg},
        };
        for (const auto &a : aggs) {
            if (id != QLatin1String(a.name))
                continue;
            if (!m_aggregates)
                fail(QStringLiteral("'%1' is allowed only in aggregates").arg(t.text));
            if (m_inAggregate)
                fail(QStringLiteral("aggregates cannot be nested"));
            Node arg;
            // count(*) leaves arg null, which AggNode reads as counting rows.
            if (a.fn == AggNode::Count && isSym("*")) {
                next();
            } else {
                // The flag admits fields inside the argument and makes a nested aggregate fail.
                m_inAggregate = true;
                arg = parseAdd();
                m_inAggregate = false;
                if ((a.fn == AggNode::Sum || a.fn == AggNode::Avg) && arg->type != VK::Num)
                    fail(QStringLiteral("'%1' needs a number").arg(t.text));
            }
            expectSym(")");
            auto n = std::make_unique<AggNode>(AggNode::Fn(a.fn), std::move(arg));
            // A non-owning pointer; the node is owned by the tree, and both belong to the same
            // CompiledExpr.
            m_aggs.push_back(n.get());
            return n;
        }
        // Other functions take a full condition (parseOr), while aggregates take an additive
        // expression.
        Node arg = parseOr();
        expectSym(")");
        if (id == QLatin1String("time") || id == QLatin1String("date")) {
            if (arg->type != VK::Stamp)
                fail(QStringLiteral("'%1' needs a date or time").arg(t.text));
            return std::make_unique<UnaryFn>(id == QLatin1String("time") ? UnaryFn::Time : UnaryFn::Date, std::move(arg));
        }
        if (id == QLatin1String("upper") || id == QLatin1String("lower")) {
            if (arg->type != VK::Text)
                fail(QStringLiteral("'%1' needs a text").arg(t.text));
            return std::make_unique<UnaryFn>(id == QLatin1String("upper") ? UnaryFn::Upper : UnaryFn::Lower, std::move(arg));
        }
        fail(QStringLiteral("unknown function '%1'").arg(t.text));
    }

    const QString &m_s;
    const std::vector<TFieldDef> &m_fields;
    bool m_aggregates;
    std::vector<ExprNode *> &m_aggs;
    bool m_inAggregate = false;
    int m_p = 0;
    Token m_tok;
};

} // namespace

CompiledExpr::~CompiledExpr() = default;

std::shared_ptr<CompiledExpr> CompiledExpr::compileFilter(const QString &text, const std::vector<TFieldDef> &fields,
                                                          QString *error)
{
    std::shared_ptr<CompiledExpr> e(new CompiledExpr);
    try {
        Parser p(text, fields, false, e->m_aggs);
        e->m_root = p.parseAll();
        // A filter must be a condition: "a + 1" fails here.
        if (e->m_root->type != VK::Bool)
            fail(QStringLiteral("the filter is not a condition"));
    } catch (const CompileError &err) {
        if (error)
            *error = QStringLiteral("Filter \"%1\": %2").arg(text, err.text);
        // Any compile error gives null; error is filled only when it is given.
        return nullptr;
    }
    return e;
}

std::shared_ptr<CompiledExpr> CompiledExpr::compileAggregate(const QString &text, const std::vector<TFieldDef> &fields,
                                                             QString *error)
{
    std::shared_ptr<CompiledExpr> e(new CompiledExpr);
    try {
        Parser p(text, fields, true, e->m_aggs);
        e->m_root = p.parseAll();
        // An aggregate text must call at least one aggregate function, so "1 + 2" fails.
        if (e->m_aggs.empty())
            fail(QStringLiteral("no aggregate function"));
    } catch (const CompileError &err) {
        if (error)
            *error = QStringLiteral("Aggregate \"%1\": %2").arg(text, err.text);
        return nullptr;
    }
    return e;
}

bool CompiledExpr::test(const RowCells &row) const
{
    const EV v = m_root->eval(row);
    // Only a true Bool passes, so rows where the filter is null are left out.
    return v.k == VK::Bool && v.i;
}

QVariant CompiledExpr::aggregate(const std::vector<RowCells> &rows, const std::vector<int> &which) const
{
    // Each aggregate stores its result in its node before the root combines them.
    for (ExprNode *n : m_aggs)
        static_cast<AggNode *>(n)->compute(rows, which);
    // An empty row is enough, because fields appear only inside aggregates, whose eval ignores the
    // row.
    static const RowCells none;
    const EV v = m_root->eval(none);
    switch (v.k) {
    case VK::Null: return QVariant();
    case VK::Bool: return QVariant(v.i != 0);
    // Non-finite results, such as an infinity from overflow, become null.
    case VK::Num: return std::isfinite(v.d) ? QVariant(v.d) : QVariant();
    case VK::Text: return QVariant(v.s);
    case VK::Stamp:
        // A time stamp becomes a QTime; dates and date-times become a QDateTime.
        if (m_root->stamp == SK::Time)
            return QVariant(QTime::fromMSecsSinceStartOfDay(int(timeOfDayMs(v.i))));
        return QVariant(msToDateTime(v.i));
    }
    return QVariant();
}

} // namespace flotar
