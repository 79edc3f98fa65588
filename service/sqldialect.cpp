/*
 * Translates one statement in the client's SQL dialect into SQLite SQL and reports declared types
 * for its computed columns. tokenize splits the text into tokens covering every character. The
 * Translator passes change only each token's out, pre and post, and run joins those, so text that
 * no pass touches is emitted as written. matchParens runs first, since later passes jump over
 * groups through match, and collectScope fills m_dtColumns before the date-time work. Any pass
 * reports a problem by throwing Failure, which translateSql returns as the error.
 */
#include "sqldialect.h"

#include "dates.h"
#include "schema.h"

#include <QSet>
#include <QVector>

namespace flotar::service {

namespace {

// Space covers whitespace and comments; QuotedIdent is a name written in brackets or double
// quotes.
enum class Tok { Space, Ident, QuotedIdent, Number, String, Punct };

struct Token
{
    Tok type;
    QString text;  // as written
    // Starts equal to text; passes replace or clear it, while text keeps the original for every
    // later look-up.
    QString out;   // what is emitted in its place
    // Emitted before and after out, used for wrapping and LIMIT clauses without disturbing out.
    QString pre, post;
    int match = -1;  // partner of a parenthesis
};

// Thrown by tokenize and the Translator passes; its message becomes the Translation's error.
struct Failure
{
    QString message;
};

// Identifiers may start with @ or # and continue with $, so @n, #tmp and a$b are each one Ident
// token.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#'); }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') || c == QLatin1Char('$'); }

QVector<Token> tokenize(const QString &s)
{
    QVector<Token> toks;
    const int n = s.size();
    int i = 0;
    auto push = [&](Tok t, int from, int to) {
        const QString text = s.mid(from, to - from);
        toks.append({t, text, text, {}, {}, -1});
    };
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(Tok::Space, start, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            // A "--" comment runs up to the newline, which stays for the next Space token; the
            // comment is emitted as one space.
            toks.append({Tok::Space, s.mid(start, i - start), QStringLiteral(" "), {}, {}, -1});
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                throw Failure{QStringLiteral("Unterminated comment")};
            i = end + 2;
            toks.append({Tok::Space, s.mid(start, i - start), QStringLiteral(" "), {}, {}, -1});
        } else if (c == QLatin1Char('\'')) {
            ++i;
            for (;;) {
                if (i >= n)
                    throw Failure{QStringLiteral("Unclosed quotation mark after the character string %1").arg(s.mid(start, 40))};
                if (s[i] == QLatin1Char('\'')) {
                    // A doubled quote belongs to the literal, so 'it''s' is a single String token.
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(Tok::String, start, i);
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            // A bracketed or double-quoted name ends at the first closer. text keeps the bare
            // name, and out re-quotes it in double quotes with inner double quotes doubled, so
            // [a"b] is emitted as "a""b".
            const int end = s.indexOf(close, i + 1);
            if (end < 0)
                throw Failure{QStringLiteral("Unclosed quoted identifier %1").arg(s.mid(start, 40))};
            i = end + 1;
            const QString name = s.mid(start + 1, end - start - 1);
            QString quoted = name;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            toks.append({Tok::QuotedIdent, name, QLatin1Char('"') + quoted + QLatin1Char('"'), {}, {}, -1});
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            // Digits and dots are taken greedily, so "1.2.3" is one Number. An exponent is added
            // only when a digit follows the e and optional sign: "1e5" is one token, but in "1ex"
            // the e starts an identifier.
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(Tok::Number, start, i);
        } else if (isIdentStart(c)) {
            while (i < n && isIdentPart(s[i]))
                ++i;
            push(Tok::Ident, start, i);
        } else {
            // The listed two-character operators become one Punct token, anything else a
            // one-character Punct: "<=" is one token, "=<" two.
            static const char *twoChar[] = {"<>", "!=", "<=", ">=", "!<", "!>", "||", "=="};
            bool two = false;
            if (i + 1 < n)
                for (const char *op : twoChar)
                    if (s[i] == QLatin1Char(op[0]) && s[i + 1] == QLatin1Char(op[1]))
                        two = true;
            i += two ? 2 : 1;
            push(Tok::Punct, start, i);
        }
    }
    return toks;
}

class Translator
{
public:
    explicit Translator(const QString &sql) : m_toks(tokenize(sql)) {}

    Translation run()
    {
        Translation t;
        matchParens();
        dropTrailingSemicolon();
        collectScope();
        // Hints are read from the tokens' text, which no pass changes, after collectScope has
        // filled m_dtColumns.
        t.columnTypes = columnHints();
        checkEmptyInLists();
        convertDateLiterals();
        quoteDateParts();
        rewriteCasts();
        processQuery(0, m_toks.size());
        QString out;
        for (const Token &tk : m_toks)
            out += tk.pre + tk.out + tk.post;
        t.sql = out.trimmed();
        // A statement of only whitespace, comments or a semicolon translates to nothing and is
        // rejected.
        if (t.sql.isEmpty())
            throw Failure{QStringLiteral("Empty statement")};
        return t;
    }

private:
    QVector<Token> m_toks;
    QSet<QString> m_tables;     // lower-case names of schema tables the statement names
    QSet<QString> m_dtColumns;  // lower-case date-time columns of those tables

    bool isKw(int i, const char *kw) const
    {
        // Only unquoted identifiers count as keywords, so [select] is never taken for one. An
        // index out of range gives false, so callers can pass the -1 of nextSig.
        return i >= 0 && i < m_toks.size() && m_toks[i].type == Tok::Ident
               && m_toks[i].text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(int i, const char *p) const
    {
        return i >= 0 && i < m_toks.size() && m_toks[i].type == Tok::Punct && m_toks[i].text == QLatin1String(p);
    }
    bool isName(int i) const
    {
        return i >= 0 && i < m_toks.size() && (m_toks[i].type == Tok::Ident || m_toks[i].type == Tok::QuotedIdent);
    }
    int nextSig(int i, int end = -1) const
    {
        if (end < 0)
            end = m_toks.size();
        for (++i; i < end; ++i)
            if (m_toks[i].type != Tok::Space)
                return i;
        return -1;
    }
    int prevSig(int i, int begin = 0) const
    {
        for (--i; i >= begin; --i)
            if (m_toks[i].type != Tok::Space)
                return i;
        return -1;
    }

    void matchParens()
    {
        QVector<int> stack;
        for (int i = 0; i < m_toks.size(); ++i) {
            if (isPunct(i, "(")) {
                // More than 100 open parentheses at once throws, which also bounds the recursion
                // depth of processQuery.
                if (stack.size() >= 100)
                    throw Failure{QStringLiteral("Statement nested too deeply")};
                stack.append(i);
            } else if (isPunct(i, ")")) {
                if (stack.isEmpty())
                    throw Failure{QStringLiteral("Incorrect syntax near ')'")};
                const int open = stack.takeLast();
                m_toks[open].match = i;
                m_toks[i].match = open;
            }
        }
        if (!stack.isEmpty())
            throw Failure{QStringLiteral("Incorrect syntax: '(' without ')'")};
    }

    void dropTrailingSemicolon()
    {
        for (int i = 0; i < m_toks.size(); ++i) {
            if (!isPunct(i, ";"))
                continue;
            // A semicolon followed by anything but whitespace or comments throws, so "select 1;;"
            // is refused too; a final one is emitted as nothing.
            if (nextSig(i) >= 0)
                throw Failure{QStringLiteral("Only one statement per call")};
            m_toks[i].out.clear();
        }
    }

    void collectScope()
    {
        const Schema &schema = Schema::instance();
        for (int i = 0; i < m_toks.size(); ++i) {
            // Every name not followed by "(" and not preceded by "." is tried as a table, wherever
            // it stands in the statement.
            if (!isName(i) || isPunct(nextSig(i), "(") || isPunct(prevSig(i), "."))
                continue;
            if (const TableDef *t = schema.table(m_toks[i].text)) {
                m_tables.insert(t->name.toLower());
                // Date-time columns are pooled by name over all named tables: if one named table
                // declares cas as datetime, cas counts as date-time throughout the statement.
                for (const ColumnDef &c : t->columns)
                    if (parseColumnType(c.type).kind == ColumnKind::DateTime)
                        m_dtColumns.insert(c.name.toLower());
            }
        }
    }

    // A column reference ending at token i ("cas", "loggps.cas") that is a date-time.
    bool isDateTimeColumnAt(int i) const
    {
        // Only the token itself is checked, so in "loggps.cas" the final "cas" is what matches; a
        // name followed by "(" is a call, not a column.
        return isName(i) && m_dtColumns.contains(m_toks[i].text.toLower()) && !isPunct(nextSig(i), "(");
    }

    static bool isComparison(const QString &p)
    {
        return p == QLatin1String("=") || p == QLatin1String("<>") || p == QLatin1String("!=")
               || p == QLatin1String("<") || p == QLatin1String(">") || p == QLatin1String("<=")
               || p == QLatin1String(">=") || p == QLatin1String("!<") || p == QLatin1String("!>");
    }

    void convertDateLiterals()
    {
        for (int i = 0; i < m_toks.size(); ++i) {
            if (m_toks[i].type != Tok::String)
                continue;
            bool dateContext = false;
            const int p = prevSig(i);
            // Two shapes are recognised: column, operator, literal, as in cas >= '05.03.2024', and
            // literal, operator, column, where that column must not be followed by "." since it
            // would then be a qualifier.
            if (p >= 0 && m_toks[p].type == Tok::Punct && isComparison(m_toks[p].text))
                dateContext = isDateTimeColumnAt(prevSig(p));
            const int nx = nextSig(i);
            if (!dateContext && nx >= 0 && m_toks[nx].type == Tok::Punct && isComparison(m_toks[nx].text))
                dateContext = isDateTimeColumnAt(nextSig(nx)) && !isPunct(nextSig(nextSig(nx)), ".");
            if (!dateContext)
                continue;
            QString lit = m_toks[i].text.mid(1, m_toks[i].text.size() - 2);
            lit.replace(QLatin1String("''"), QLatin1String("'"));
            double days = 2;  // an empty text is 1.1.1900, as the server reads it
            if (!lit.trimmed().isEmpty()) {
                const auto v = parseClientDateTime(lit);
                // Text that parseClientDateTime cannot read throws the conversion error instead of
                // being compared as text.
                if (!v)
                    throw Failure{QStringLiteral("Conversion failed when converting date and/or time from character "
                                                 "string '%1'").arg(lit)};
                days = *v;
            }
            // The literal becomes its day count, printed with 17 significant digits so the double
            // is reproduced exactly, and the column is then compared as a number.
            m_toks[i].out = QString::number(days, 'g', 17);
        }
    }

    void quoteDateParts()
    {
        for (int i = 0; i < m_toks.size(); ++i) {
            if (!(isKw(i, "dateadd") || isKw(i, "datepart") || isKw(i, "datediff") || isKw(i, "datename")))
                continue;
            const int open = nextSig(i);
            if (!isPunct(open, "("))
                continue;
            const int part = nextSig(open);
            // Only a bare identifier as first argument is quoted and lower-cased: dateadd(Day, 1,
            // cas) becomes dateadd('day', 1, cas); a part already written as a string is left
            // alone.
            if (part >= 0 && m_toks[part].type == Tok::Ident)
                m_toks[part].out = QLatin1Char('\'') + m_toks[part].text.toLower() + QLatin1Char('\'');
        }
    }

    void checkEmptyInLists()
    {
        for (int i = 0; i < m_toks.size(); ++i) {
            if (!isKw(i, "in"))
                continue;
            const int open = nextSig(i);
            // IN followed by "(" whose partner is the next significant token, as in "x in ( )",
            // throws.
            if (isPunct(open, "(") && nextSig(open) == m_toks[open].match)
                throw Failure{QStringLiteral("Incorrect syntax near ')': empty list after IN")};
        }
    }

    // The type of a "cast(... as T)" at token i, with the token range of "as T".
    struct CastInfo
    {
        int asTok = -1, typeEnd = -1, close = -1;
        QString typeName;
        // -1 when no width is written, 8000 for max.
        int width = -1;
    };
    bool castAt(int i, CastInfo &ci) const
    {
        if (!isKw(i, "cast"))
            return false;
        const int open = nextSig(i);
        if (!isPunct(open, "("))
            return false;
        const int close = m_toks[open].match;
        int depth = 0;
        int asTok = -1;
        // The AS used is one at depth 0 inside the cast's parentheses; a later depth-0 AS
        // overwrites an earlier one.
        for (int k = open + 1; k < close; ++k) {
            if (isPunct(k, "("))
                ++depth;
            else if (isPunct(k, ")"))
                --depth;
            else if (depth == 0 && isKw(k, "as"))
                asTok = k;
        }
        if (asTok < 0)
            throw Failure{QStringLiteral("Incorrect syntax near 'cast': AS expected")};
        const int type = nextSig(asTok);
        // The type must be an unquoted identifier inside the parentheses, otherwise the cast is
        // rejected.
        if (type < 0 || type >= close || m_toks[type].type != Tok::Ident)
            throw Failure{QStringLiteral("Incorrect syntax near 'as': type expected")};
        ci.asTok = asTok;
        ci.close = close;
        ci.typeName = m_toks[type].text.toLower();
        const int lp = nextSig(type);
        // A width is read only from a "(" right after the type name and inside the cast, as the
        // number or 8000 for max; anything else leaves -1.
        if (isPunct(lp, "(") && lp < close) {
            const int num = nextSig(lp);
            if (num >= 0 && m_toks[num].type == Tok::Number)
                ci.width = m_toks[num].text.toInt();
            else if (isKw(num, "max"))
                ci.width = 8000;
        }
        return true;
    }
    static bool isCharType(const QString &t)
    {
        return t == QLatin1String("varchar") || t == QLatin1String("nvarchar") || t == QLatin1String("char")
               || t == QLatin1String("nchar");
    }

    void rewriteCasts()
    {
        for (int i = 0; i < m_toks.size(); ++i) {
            CastInfo ci;
            if (!castAt(i, ci))
                continue;
            if (isCharType(ci.typeName)) {
                // Char casts become substr(CAST(x AS TEXT),1,n), with n 30 when no width is given:
                // cast(kraj1 as varchar(10)) becomes substr(CAST(kraj1 AS TEXT),1,10).
                const int width = ci.width > 0 ? ci.width : 30;
                m_toks[i].out = QStringLiteral("substr(CAST");
                // Everything from just after the operand up to the closing parenthesis is cleared,
                // which removes " as varchar(10)"; the closing parenthesis then emits the new
                // tail.
                for (int k = prevSig(ci.asTok) + 1; k < ci.close; ++k)
                    m_toks[k].out.clear();
                m_toks[ci.close].out = QStringLiteral(" AS TEXT),1,%1)").arg(width);
            } else if (ci.typeName == QLatin1String("datetime") || ci.typeName == QLatin1String("date")
                       || ci.typeName == QLatin1String("smalldatetime")) {
                // Date-time casts become a call of flotar_todate on the operand alone, so cast(x
                // as datetime) is emitted as flotar_todate(x). Other types keep the CAST as
                // written.
                m_toks[i].out = QStringLiteral("flotar_todate");
                for (int k = prevSig(ci.asTok) + 1; k < ci.close; ++k)
                    m_toks[k].out.clear();
            }
        }
    }

    // Split [b, e) at depth-0 tokens satisfying pred; returns range starts/ends.
    template <typename Pred>
    QVector<QPair<int, int>> splitTop(int b, int e, Pred pred, int skipAfter = 0) const
    {
        QVector<QPair<int, int>> parts;
        int start = b;
        for (int k = b; k < e; ++k) {
            // Parenthesised groups are skipped whole through match, so only depth-0 tokens can
            // split.
            if (isPunct(k, "(")) {
                k = m_toks[k].match;
                continue;
            }
            if (pred(k)) {
                parts.append({start, k});
                start = k + 1;
                // With skipAfter, an ALL right after a separator is left out of the next range, so
                // each arm of UNION ALL starts at its SELECT; the ALL is still emitted.
                for (int s = 0; s < skipAfter; ++s) {
                    const int nx = nextSig(start - 1, e);
                    if (nx >= 0 && isKw(nx, "all"))
                        start = nx + 1;
                }
            }
        }
        parts.append({start, e});
        return parts;
    }

    void processQuery(int b, int e)
    {
        // Sub-selects in parentheses first.
        for (int k = b; k < e; ++k) {
            // Each depth-0 parenthesised group is handled as a query of its own first, which
            // reaches sub-selects at any depth; groups without a SELECT, such as function
            // arguments, change nothing.
            if (isPunct(k, "(")) {
                const int close = m_toks[k].match;
                processQuery(k + 1, close);
                k = close;
            }
        }
        const auto arms = splitTop(
            b, e, [this](int k) { return isKw(k, "union") || isKw(k, "except") || isKw(k, "intersect"); }, 1);
        QVector<int> limits;
        for (const auto &arm : arms)
            limits.append(takeTop(arm.first, arm.second));
        if (arms.size() == 1) {
            // A single select with TOP gets " LIMIT n" after its last significant token: select
            // top 5 * from loggps order by cas becomes select * from loggps order by cas LIMIT 5.
            // In a sub-select that is just before its ")".
            if (limits[0] >= 0) {
                const int last = prevSig(e, b);
                if (last >= 0)
                    m_toks[last].post += QStringLiteral(" LIMIT %1").arg(limits[0]);
            }
            return;
        }
        // In a compound each arm with TOP is wrapped as SELECT * FROM (arm LIMIT n). The last
        // arm's wrap stops before a depth-0 ORDER BY, which keeps ordering the whole compound:
        // select top 3 a from t union select top 2 a from u order by a becomes SELECT * FROM
        // (select a from t LIMIT 3) union SELECT * FROM (select a from u LIMIT 2) order by a.
        for (int a = 0; a < arms.size(); ++a) {
            if (limits[a] < 0)
                continue;
            const int first = nextSig(arms[a].first - 1, arms[a].second);
            int end = arms[a].second;
            if (a == arms.size() - 1) {
                // the final ORDER BY belongs to the whole compound
                for (int k = arms[a].first; k < arms[a].second; ++k) {
                    if (isPunct(k, "(")) {
                        k = m_toks[k].match;
                        continue;
                    }
                    if (isKw(k, "order") && isKw(nextSig(k), "by")) {
                        end = k;
                        break;
                    }
                }
            }
            const int last = prevSig(end, arms[a].first);
            if (first < 0 || last < 0)
                throw Failure{QStringLiteral("Incorrect syntax near UNION")};
            m_toks[first].pre = QStringLiteral("SELECT * FROM (") + m_toks[first].pre;
            m_toks[last].post += QStringLiteral(" LIMIT %1)").arg(limits[a]);
        }
    }

    // Removes "top n" of the select starting the arm; returns n or -1.
    int takeTop(int b, int e)
    {
        // Accepts select [distinct|all] top n or top (n) at the start of the range; a range
        // starting with anything else, such as "(", returns -1.
        int k = nextSig(b - 1, e);
        if (!isKw(k, "select"))
            return -1;
        k = nextSig(k, e);
        if (isKw(k, "distinct") || isKw(k, "all"))
            k = nextSig(k, e);
        if (!isKw(k, "top"))
            return -1;
        const int topTok = k;
        k = nextSig(k, e);
        int n = -1;
        int lastTok = k;
        if (k >= 0 && m_toks[k].type == Tok::Number) {
            n = m_toks[k].text.toInt();
        } else if (isPunct(k, "(")) {
            const int num = nextSig(k, e);
            if (num >= 0 && m_toks[num].type == Tok::Number && nextSig(num, e) == m_toks[k].match) {
                n = m_toks[num].text.toInt();
                lastTok = m_toks[k].match;
            }
        }
        // A missing, non-numeric or dotted count throws, so top @n and top 2.5 both fail.
        if (n < 0 || m_toks[k].text.contains(QLatin1Char('.')))
            throw Failure{QStringLiteral("Incorrect syntax near 'top': a whole number expected")};
        if (isKw(nextSig(lastTok, e), "percent"))
            throw Failure{QStringLiteral("TOP ... PERCENT is not supported")};
        // TOP and its count, with any parentheses, are cleared along with one whitespace token
        // after them, so "select top 5 *" is emitted as "select *".
        for (int t = topTok; t <= lastTok; ++t)
            m_toks[t].out.clear();
        if (lastTok + 1 < e && m_toks[lastTok + 1].type == Tok::Space)
            m_toks[lastTok + 1].out.clear();
        return n;
    }

    // Declared types of the first select's computed columns.
    QHash<QString, QString> columnHints() const
    {
        QHash<QString, QString> hints;
        int k = nextSig(-1);
        if (!isKw(k, "select"))
            return hints;
        // Only the statement's first SELECT is read, past DISTINCT or ALL and a TOP n or TOP (n).
        int start = nextSig(k);
        if (isKw(start, "distinct") || isKw(start, "all"))
            start = nextSig(start);
        if (isKw(start, "top")) {
            start = nextSig(start);
            if (isPunct(start, "("))
                start = m_toks[start].match;
            start = nextSig(start);
        }
        if (start < 0)
            return hints;
        // The select list ends at the first depth-0 FROM or UNION, or at the end of the statement.
        int end = m_toks.size();
        for (int t = start; t < m_toks.size(); ++t) {
            if (isPunct(t, "(")) {
                t = m_toks[t].match;
                continue;
            }
            if (isKw(t, "from") || isKw(t, "union")) {
                end = t;
                break;
            }
        }
        const auto items = splitTop(start, end, [this](int t) { return isPunct(t, ","); });
        for (const auto &item : items) {
            QVector<int> sig;
            for (int t = item.first; t < item.second; ++t)
                if (m_toks[t].type != Tok::Space)
                    sig.append(t);
            // An item needs at least two significant tokens ending in a name, which is taken as
            // its alias; a lone column such as cas gets no hint.
            if (sig.size() < 2 || !isName(sig.last()))
                continue;
            const int aliasTok = sig.last();
            sig.removeLast();
            // Without AS, a name after an operator is part of the expression: in loggps.cas or a -
            // b the item is skipped, while after ")" the name is an alias.
            if (isKw(sig.last(), "as"))
                sig.removeLast();
            else if (m_toks[sig.last()].type == Tok::Punct && !isPunct(sig.last(), ")"))
                continue;  // "a - b" without alias: the name is an operand
            if (sig.isEmpty())
                continue;
            // Keys are lower-case aliases, the bare name for a quoted alias; a later item with the
            // same alias replaces an earlier one.
            const QString alias = m_toks[aliasTok].text.toLower();
            CastInfo ci;
            // An item starting with dateadd or getdate is typed datetime, whatever follows the
            // call.
            if (isKw(sig.first(), "dateadd") || isKw(sig.first(), "getdate")) {
                hints.insert(alias, QStringLiteral("datetime"));
            } else if (castAt(sig.first(), ci) && sig.last() == ci.close) {
                QString type = ci.typeName;
                if (isCharType(type))
                    type = QStringLiteral("varchar(%1)").arg(ci.width > 0 ? ci.width : 30);
                hints.insert(alias, type);
            } else {
                QVector<int> core;
                for (int t : sig)
                    if (!isPunct(t, "(") && !isPunct(t, ")"))
                        core.append(t);
                // A difference of two date-time columns, parentheses ignored, is typed datetime:
                // with statusr named, (casmax - mincas) as trajanje gives trajanje the hint
                // datetime.
                if (core.size() == 3 && isPunct(core[1], "-") && isDateTimeColumnAt(core[0])
                    && isDateTimeColumnAt(core[2]))
                    hints.insert(alias, QStringLiteral("datetime"));
            }
        }
        return hints;
    }
};

} // namespace

Translation translateSql(const QString &clientSql)
{
    // A Failure from any pass comes back as a Translation with only its error set; other
    // exceptions propagate.
    try {
        Translator t(clientSql);
        return t.run();
    } catch (const Failure &f) {
        Translation t;
        t.error = f.message;
        return t;
    }
}

} // namespace flotar::service
