/*
 * Turns an XML report template into a ReportTemplate. ReportTemplate::parse runs a Reader, which
 * walks the document depth first: the root's page setup, then its bands, nested data bands with
 * their group header and footer, then elements. The Reader checks every attribute against a
 * per-element list and throws a Failure at the first fault, which parse turns into a TemplateError
 * with a line. The content of <text> elements and group keys goes through TemplateText::compile,
 * which splits it into literal runs and {placeholders}, each with an optional "|format".
 */
#include "reporttemplate.h"

#include "numbers.h"
#include "xmlentities.h"

#include <QSet>
#include <QXmlStreamReader>

namespace flotar::report {

namespace {

// compilePlaceholder lower-cases the function name before looking it up here, so "SUM(ds.X)"
// matches too.
const QSet<QString> kAggregates = {QStringLiteral("sum"), QStringLiteral("count"), QStringLiteral("min"),
                                   QStringLiteral("max"), QStringLiteral("avg")};

// A name is one or more letters, digits or underscores, Unicode letters included. A leading digit
// is accepted, so "1a" and "Šifra" both pass.
bool isName(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    return true;
}

// "ds.FIELD" into its two names.
bool splitField(const QString &s, QString *dataset, QString *field)
{
    // Only the first dot splits, so "a.b.c" gives the field "b.c", which then fails isName. The
    // test dot <= 0 rejects both "FIELD" and ".FIELD".
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    *dataset = s.left(dot).trimmed();
    *field = s.mid(dot + 1).trimmed();
    return isName(*dataset) && isName(*field);
}

// Compiles the inside of one {...}. The text after the first "|" is the format and the rest is the
// expression. The expression is tried in order as a keyword, an aggregate call, a ds.FIELD and
// finally a variable name. E.g. "sum(orders.TOTAL)|,##0.00" gives kind Aggregate, function "sum",
// dataset "orders", text "TOTAL" and format ",##0.00".
bool compilePlaceholder(const QString &inner, TextPart *part, QString *error)
{
    const int bar = inner.indexOf(QLatin1Char('|'));
    const QString expr = (bar < 0 ? inner : inner.left(bar)).trimmed();
    part->format = bar < 0 ? QString() : inner.mid(bar + 1).trimmed();
    const QString lower = expr.toLower();
    if (expr.isEmpty()) {
        *error = QStringLiteral("empty placeholder");
        return false;
    }
    // Keywords match in any case, so "{Page}" is the page number; a variable can therefore never
    // be named page, pages, date or time.
    if (lower == QLatin1String("page") || lower == QLatin1String("pages") || lower == QLatin1String("date")
        || lower == QLatin1String("time")) {
        part->kind = lower == QLatin1String("page")    ? TextPart::Page
                     : lower == QLatin1String("pages") ? TextPart::Pages
                     : lower == QLatin1String("date")  ? TextPart::Date
                                                       : TextPart::Time;
        return true;
    }
    const int open = expr.indexOf(QLatin1Char('('));
    if (open >= 0) {
        const QString fn = expr.left(open).trimmed().toLower();
        if (!kAggregates.contains(fn) || !expr.endsWith(QLatin1Char(')'))) {
            *error = QStringLiteral("\"%1\" is no aggregate (sum, count, min, max or avg of ds.FIELD)").arg(expr);
            return false;
        }
        part->kind = TextPart::Aggregate;
        part->function = fn;
        // The argument lies between the "(" and the final ")": for "sum(ds.X)" (size 9, open 3),
        // mid(4, 4) gives "ds.X". The field name goes into part->text.
        if (!splitField(expr.mid(open + 1, expr.size() - open - 2), &part->dataset, &part->text)) {
            *error = QStringLiteral("\"%1\" needs a field as ds.FIELD").arg(expr);
            return false;
        }
        return true;
    }
    // An expression with "(" never reaches here. As for aggregates, dataset holds the dataset name
    // and text the field name.
    if (expr.contains(QLatin1Char('.'))) {
        part->kind = TextPart::Field;
        if (!splitField(expr, &part->dataset, &part->text)) {
            *error = QStringLiteral("\"%1\" is no field (ds.FIELD)").arg(expr);
            return false;
        }
        return true;
    }
    if (!isName(expr)) {
        *error = QStringLiteral("\"%1\" is no variable name").arg(expr);
        return false;
    }
    part->kind = TextPart::Variable;
    part->text = expr;
    return true;
}

} // namespace

// Splits source into literal and placeholder parts in order. "{{" stands for one literal "{",
// while a lone "}" is kept as text. So "Page {page} of {pages}" gives "Page ", Page, " of ",
// Pages, and "{{x}" gives the literal "{x}". On any fault, out holds no parts and error says why.
bool TemplateText::compile(const QString &source, TemplateText *out, QString *error)
{
    out->parts.clear();
    QString literal;
    // Adjacent literal characters gather in literal and become one part only when a placeholder or
    // the end interrupts them, so no empty literal part is ever stored.
    auto flush = [&] {
        if (!literal.isEmpty()) {
            TextPart p;
            p.text = literal;
            out->parts.push_back(std::move(p));
            literal.clear();
        }
    };
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c != QLatin1Char('{')) {
            literal += c;
            continue;
        }
        if (i + 1 < source.size() && source.at(i + 1) == QLatin1Char('{')) {
            literal += c;
            ++i;
            continue;
        }
        // The placeholder ends at the first "}", so its inner text can never contain "}".
        const int end = source.indexOf(QLatin1Char('}'), i + 1);
        if (end < 0) {
            *error = QStringLiteral("\"{\" without \"}\"");
            out->parts.clear();
            return false;
        }
        TextPart p;
        if (!compilePlaceholder(source.mid(i + 1, end - i - 1), &p, error)) {
            out->parts.clear();
            return false;
        }
        flush();
        out->parts.push_back(std::move(p));
        i = end;
    }
    flush();
    return true;
}

// Non-null only when the whole text is exactly one placeholder with nothing around it: "{ds.X}"
// qualifies, " {ds.X}" does not.
const TextPart *TemplateText::single() const
{
    return parts.size() == 1 && parts[0].kind != TextPart::Literal ? &parts[0] : nullptr;
}

bool TemplateText::usesPages() const
{
    for (const TextPart &p : parts)
        if (p.kind == TextPart::Pages)
            return true;
    return false;
}

QString TemplateError::text() const
{
    return QStringLiteral("line %1: %2").arg(line).arg(message);
}

namespace {

struct Failure
{
    QString message;
    int line = 0; // 0: where the reader stands
};

// Reads one XML document into a template; throws Failure at the first fault.
class Reader
{
public:
    explicit Reader(const QString &source) : m_xml(source) {}

    // Skips the prolog up to the first element, failing on anything refusedEntities reports there,
    // and requires that element to be <report>. Once readRoot has consumed it, only another start
    // element is rejected by the trailing loop.
    void read(ReportTemplate &t)
    {
        while (!m_xml.atEnd() && !m_xml.isStartElement()) {
            m_xml.readNext();
            const QString refused = refusedEntities(m_xml);
            if (!refused.isEmpty())
                fail(refused);
        }
        // Catches a document that is empty or malformed before any element, since the loop above
        // stops at atEnd without failing.
        checkXml();
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("the document must be a <report>"));
        readRoot(t);
        while (!m_xml.atEnd() && m_xml.readNext() != QXmlStreamReader::EndDocument)
            if (m_xml.isStartElement())
                fail(QStringLiteral("<%1> after </report>").arg(m_xml.name()));
        checkXml();
    }

    int line() const { return int(m_xml.lineNumber()); }

private:
    [[noreturn]] void fail(const QString &message) { throw Failure{message}; }

    // Any other parser error is reported in the parser's own words; one that only ends too early
    // gets a plain message.
    void checkXml()
    {
        if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            fail(m_xml.errorString());
        if (m_xml.hasError())
            fail(QStringLiteral("the document ends too early"));
    }

    // Every attribute of the current element must be one of names. The first unknown one fails
    // with the element and attribute named, so a misspelt attribute is never silently ignored.
    void allow(std::initializer_list<const char *> names)
    {
        for (const QXmlStreamAttribute &a : m_xml.attributes()) {
            bool known = false;
            for (const char *n : names)
                known = known || a.name() == QLatin1String(n);
            if (!known)
                fail(QStringLiteral("<%1> has no attribute \"%2\"").arg(m_xml.name(), a.name()));
        }
    }

    // The next child element of the current one; false at its end. Text
    // there is printed by no element: a word typed between bands or beside
    // an element would be kept in the file and never shown, so it is a fault.
    bool nextChild()
    {
        // before is taken ahead of readNext, while the reader still stands where any coming text
        // begins.
        while (!m_xml.atEnd()) {
            const int before = line();
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            // Returning false leaves the reader on the parent's end tag, so each caller's loop
            // stops exactly at its own element's close and the recursion through readBand stays in
            // step.
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace()) {
                    // The line the text begins on, not the one the reader has reached.
                    const QStringView text = m_xml.text();
                    qsizetype first = 0;
                    while (first < text.size() && text.at(first).isSpace())
                        ++first;
                    throw Failure{QStringLiteral("text \"%1\" stands outside a <text> and is printed nowhere")
                                      .arg(text.mid(first).trimmed().left(40)),
                                  before + int(text.left(first).count(QLatin1Char('\n')))};
                }
                // Whitespace between elements is only layout and is skipped, as comments and
                // processing instructions are by the default case.
                break;
            default:
                break;
            }
        }
        return false;
    }

    QString attr(const char *name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }
    bool has(const char *name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }

    // Returns def when the attribute is absent. positive rejects only negatives, so size="-2"
    // fails while height="0" is kept.
    double number(const char *name, double def, bool positive = false)
    {
        if (!has(name))
            return def;
        bool ok = false;
        const double v = parseFloat(attr(name), &ok);
        if (!ok || (positive && v < 0))
            fail(QStringLiteral("%1=\"%2\" is no %3number").arg(QLatin1String(name), attr(name),
                                                             positive ? QStringLiteral("positive ") : QString()));
        return v;
    }

    // Accepts 1/true/yes and 0/false/no in any case and with spaces around them; anything else
    // fails.
    bool flag(const char *name, bool def)
    {
        if (!has(name))
            return def;
        const QString v = attr(name).trimmed().toLower();
        if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no"))
            return false;
        fail(QStringLiteral("%1=\"%2\" is neither 1 nor 0").arg(QLatin1String(name), attr(name)));
    }

    // "#RRGGBB" gets an ff alpha byte ("#336699" gives 0xff336699), "#AARRGGBB" is kept as
    // written, and "none" gives 0, the same value fill defaults to.
    quint32 colour(const char *name, quint32 def)
    {
        if (!has(name))
            return def;
        const QString v = attr(name).trimmed();
        if (v.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            return 0;
        bool ok = false;
        const uint rgb = v.mid(1).toUInt(&ok, 16);
        // Lengths count the "#": 7 for #RRGGBB and 9 for #AARRGGBB. Any other length fails, even
        // when the digits parse.
        if (!v.startsWith(QLatin1Char('#')) || !ok || (v.size() != 7 && v.size() != 9))
            fail(QStringLiteral("%1=\"%2\" is no colour (#RRGGBB, #AARRGGBB or none)").arg(QLatin1String(name), v));
        return v.size() == 7 ? (0xff000000u | rgb) : rgb;
    }

    TemplateText text(const QString &source)
    {
        TemplateText t;
        QString error;
        if (!TemplateText::compile(source, &t, &error))
            fail(error);
        return t;
    }

    // Only attributes that are present overwrite f, so a font keeps its previous family, size and
    // style for those absent.
    void readFont(TemplateFont &f)
    {
        if (has("font"))
            f.family = attr("font").trimmed();
        f.size = number("size", f.size, true);
        f.bold = flag("bold", f.bold);
        f.italic = flag("italic", f.italic);
    }

    void readRoot(ReportTemplate &t)
    {
        allow({"version", "name", "page", "orientation", "margin", "font", "size"});
        if (has("version") && attr("version").trimmed() != QLatin1String("1"))
            fail(QStringLiteral("version \"%1\" is not known (1 is)").arg(attr("version")));
        t.name = attr("name");
        const QString page = attr("page").trimmed();
        if (!page.isEmpty()) {
            // Named sizes are in millimetres, portrait, and match in any case ("a4" works). When
            // none matches, the value must be WIDTHxHEIGHT with a lower-case x, e.g. "100x50".
            static const struct { const char *name; double w, h; } sizes[] = {
                {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"Letter", 215.9, 279.4}};
            bool found = false;
            for (const auto &s : sizes)
                if (page.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
                    t.page = QSizeF(s.w, s.h);
                    found = true;
                }
            if (!found) {
                const QStringList wh = page.split(QLatin1Char('x'));
                bool okW = false, okH = false;
                const double w = wh.size() == 2 ? parseFloat(wh[0], &okW) : 0;
                const double h = wh.size() == 2 ? parseFloat(wh[1], &okH) : 0;
                if (!okW || !okH || w <= 0 || h <= 0)
                    fail(QStringLiteral("page=\"%1\" is neither A3, A4, A5, Letter nor WIDTHxHEIGHT in mm").arg(page));
                t.page = QSizeF(w, h);
            }
        }
        const QString orientation = attr("orientation").trimmed().toLower();
        // Landscape only swaps a page that is taller than wide: A4 210x297 becomes 297x210, while
        // "300x200" stays. Portrait never swaps a wide page back.
        if (orientation == QLatin1String("landscape")) {
            if (t.page.width() < t.page.height())
                t.page.transpose();
        } else if (!orientation.isEmpty() && orientation != QLatin1String("portrait")) {
            fail(QStringLiteral("orientation=\"%1\" is neither portrait nor landscape").arg(orientation));
        }
        // One number sets all four margins. Four are read as left, top, right, bottom, so "10 15
        // 10 20" gives left 10, top 15, right 10, bottom 20. Two or three numbers fail.
        if (has("margin")) {
            const QStringList m = attr("margin").simplified().split(QLatin1Char(' '));
            std::vector<double> v;
            for (const QString &s : m) {
                bool ok = false;
                v.push_back(parseFloat(s, &ok));
                if (!ok || v.back() < 0)
                    fail(QStringLiteral("margin=\"%1\" is not one or four numbers").arg(attr("margin")));
            }
            if (v.size() == 1)
                t.marginLeft = t.marginTop = t.marginRight = t.marginBottom = v[0];
            else if (v.size() == 4) {
                t.marginLeft = v[0];
                t.marginTop = v[1];
                t.marginRight = v[2];
                t.marginBottom = v[3];
            } else
                fail(QStringLiteral("margin=\"%1\" is not one or four numbers").arg(attr("margin")));
        }
        // The margins must leave a positive area: on A4, left and right margins of 105 each sum to
        // the width of 210 and fail.
        if (t.marginLeft + t.marginRight >= t.page.width() || t.marginTop + t.marginBottom >= t.page.height())
            fail(QStringLiteral("the margins leave no room on the page"));
        readFont(t.font);
        if (t.font.family.isEmpty())
            t.font.family = QStringLiteral("DejaVu Sans");
        // number() lets 0 through as non-negative, so a root size of 0 is caught here and becomes
        // 9.
        if (t.font.size <= 0)
            t.font.size = 9;

        while (nextChild()) {
            const QStringView n = m_xml.name();
            // The four page bands may appear once each and in any order, and a repeat fails.
            // <data> bands accumulate in body in file order.
            auto single = [&](std::shared_ptr<const TemplateBand> &slot, BandKind kind) {
                if (slot)
                    fail(QStringLiteral("a second <%1>").arg(n));
                slot = std::make_shared<TemplateBand>(readBand(kind));
            };
            if (n == QLatin1String("title"))
                single(t.title, BandKind::Title);
            else if (n == QLatin1String("pageHeader"))
                single(t.pageHeader, BandKind::PageHeader);
            else if (n == QLatin1String("pageFooter"))
                single(t.pageFooter, BandKind::PageFooter);
            else if (n == QLatin1String("summary"))
                single(t.summary, BandKind::Summary);
            else if (n == QLatin1String("data"))
                t.body.push_back(readBand(BandKind::Data));
            else
                fail(QStringLiteral("<%1> cannot stand in <report>").arg(n));
        }
        checkXml();
        // Checked only after all bands are read, since header and footer may come in any order.
        // E.g. A4 with 10 mm margins leaves 277: a header of 20 and a footer of 10 fit, while 200
        // and 77 do not.
        const double room = t.page.height() - t.marginTop - t.marginBottom;
        const double fixed = (t.pageHeader ? t.pageHeader->height : 0) + (t.pageFooter ? t.pageFooter->height : 0);
        if (fixed >= room)
            fail(QStringLiteral("the page header and footer leave no room on the page"));
    }

    // Reads one band and its subtree, with the allowed attributes depending on kind; b.line keeps
    // the line of the band's start tag.
    TemplateBand readBand(BandKind kind)
    {
        TemplateBand b;
        b.kind = kind;
        b.line = line();
        switch (kind) {
        case BandKind::Data: allow({"height", "if", "dataset"}); break;
        case BandKind::GroupHeader: allow({"height", "if", "by"}); break;
        default: allow({"height", "if"}); break;
        }
        b.height = number("height", 0, true);
        if (has("if")) {
            const QString cond = attr("if");
            // Splits at the first "=", so the value may itself contain "=": if="region = North"
            // gives ifName "region" and ifValue "North".
            const int eq = cond.indexOf(QLatin1Char('='));
            b.ifName = cond.left(eq).trimmed();
            b.ifValue = cond.mid(eq + 1).trimmed();
            if (eq < 0 || !isName(b.ifName))
                fail(QStringLiteral("if=\"%1\" is not variable=value").arg(cond));
            b.hasCondition = true;
        }
        if (kind == BandKind::Data) {
            b.dataset = attr("dataset").trimmed();
            if (!isName(b.dataset))
                fail(QStringLiteral("<data> needs dataset=\"name\""));
        }
        if (kind == BandKind::GroupHeader) {
            // by is compiled as a template, so an empty or missing by yields no parts and fails.
            b.groupBy = text(attr("by"));
            if (b.groupBy.parts.empty())
                fail(QStringLiteral("<groupHeader> needs by=\"{ds.FIELD}\""));
        }
        while (nextChild()) {
            const QStringView n = m_xml.name();
            // <data> may nest in a band of any kind. <groupHeader> and <groupFooter> are taken
            // only inside a <data>; elsewhere they reach readElement and fail there as no element.
            if (n == QLatin1String("data")) {
                b.children.push_back(readBand(BandKind::Data));
            } else if ((n == QLatin1String("groupHeader") || n == QLatin1String("groupFooter"))
                       && kind == BandKind::Data) {
                const bool header = n == QLatin1String("groupHeader");
                auto &slot = header ? b.groupHeader : b.groupFooter;
                if (slot)
                    fail(QStringLiteral("a second <%1> in one <data>").arg(n));
                slot = std::make_shared<TemplateBand>(readBand(header ? BandKind::GroupHeader : BandKind::GroupFooter));
            } else {
                b.elements.push_back(readElement());
            }
        }
        checkXml();
        // Checked after all children, so the footer may come before the header in the file.
        if (b.groupFooter && !b.groupHeader)
            fail(QStringLiteral("<groupFooter> without <groupHeader> (the header says what the group is)"));
        return b;
    }

    TemplateElement readElement()
    {
        TemplateElement e;
        e.line = line();
        // A copy: the reader's name view dangles once it reads on.
        const QString n = m_xml.name().toString();
        static const char *const kPlace[] = {"x", "y", "w", "h"};
        auto placed = [&] {
            e.rect = QRectF(number(kPlace[0], 0), number(kPlace[1], 0), number(kPlace[2], 0), number(kPlace[3], 0));
        };
        if (n == QLatin1String("text")) {
            e.kind = ElementKind::Text;
            allow({"x", "y", "w", "h", "font", "size", "bold", "italic", "color", "fill", "align", "valign", "wrap",
                   "frame", "pen"});
            placed();
            if (e.rect.width() < 0 || e.rect.height() < 0)
                fail(QStringLiteral("a text cannot have a negative size"));
            readFont(e.font);
            e.color = colour("color", e.color);
            e.fill = colour("fill", 0);
            e.pen = number("pen", 0.2, true);
            e.wrap = flag("wrap", false);
            // h and v start with the values that an empty or "left" align and an empty or "middle"
            // valign keep; the two are OR-ed into align.
            int h = 0x0001, v = 0x0080;
            const QString align = attr("align").trimmed().toLower();
            if (align == QLatin1String("center"))
                h = 0x0004;
            else if (align == QLatin1String("right"))
                h = 0x0002;
            else if (!align.isEmpty() && align != QLatin1String("left"))
                fail(QStringLiteral("align=\"%1\" is neither left, center nor right").arg(align));
            const QString valign = attr("valign").trimmed().toLower();
            if (valign == QLatin1String("top"))
                v = 0x0020;
            else if (valign == QLatin1String("bottom"))
                v = 0x0040;
            else if (!valign.isEmpty() && valign != QLatin1String("middle"))
                fail(QStringLiteral("valign=\"%1\" is neither top, middle nor bottom").arg(valign));
            e.align = h | v;
            const QString frame = attr("frame").trimmed().toLower();
            // Otherwise frame is any set of the letters l, t, r, b, in any order and case, e.g.
            // "tb" for top and bottom. A repeated letter changes nothing, and an empty frame
            // leaves e.frame as it was.
            if (frame == QLatin1String("all") || frame == QLatin1String("1")) {
                e.frame = FrameAll;
            } else {
                for (const QChar c : frame) {
                    const int side = c == QLatin1Char('l')   ? FrameLeft
                                     : c == QLatin1Char('t') ? FrameTop
                                     : c == QLatin1Char('r') ? FrameRight
                                     : c == QLatin1Char('b') ? FrameBottom
                                                             : 0;
                    if (!side)
                        fail(QStringLiteral("frame=\"%1\" is not all or letters of ltrb").arg(frame));
                    e.frame |= side;
                }
            }
            // The whole content, spaces and line breaks included, becomes the template. A child
            // element inside <text> is an XML error, which checkXml then reports.
            e.text = text(m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
            checkXml();
            return e;
        }
        if (n == QLatin1String("line")) {
            e.kind = ElementKind::Line;
            allow({"x", "y", "w", "h", "color", "pen"});
        } else if (n == QLatin1String("rect")) {
            e.kind = ElementKind::Rect;
            allow({"x", "y", "w", "h", "color", "fill", "pen"});
            e.fill = colour("fill", 0);
        } else if (n == QLatin1String("image")) {
            e.kind = ElementKind::Image;
            allow({"x", "y", "w", "h", "src"});
            e.source = attr("src").trimmed();
            if (e.source.isEmpty())
                fail(QStringLiteral("<image> needs src=\"file\""));
        } else if (n == QLatin1String("bars")) {
            e.kind = ElementKind::Bars;
            allow({"x", "y", "w", "h", "dataset", "field", "label", "max", "values", "color", "font", "size"});
            e.dataset = attr("dataset").trimmed();
            e.field = attr("field").trimmed();
            e.label = attr("label").trimmed();
            if (!isName(e.dataset) || !isName(e.field) || (!e.label.isEmpty() && !isName(e.label)))
                fail(QStringLiteral("<bars> needs dataset=\"name\" and field=\"FIELD\" (label=\"FIELD\" optional)"));
            e.max = number("max", 0, true);
            e.values = flag("values", false);
            readFont(e.font);
            // The bars' colour comes from the color attribute but is stored in fill.
            e.fill = colour("color", 0xff4a7ab5);
        } else {
            fail(QStringLiteral("<%1> is no element (text, line, rect, image, bars, data)").arg(n));
        }
        placed();
        if (e.kind != ElementKind::Line && (e.rect.width() < 0 || e.rect.height() < 0))
            fail(QStringLiteral("<%1> cannot have a negative size").arg(n));
        if (e.kind == ElementKind::Line || e.kind == ElementKind::Rect) {
            e.color = colour("color", e.color);
            e.pen = number("pen", 0.2, true);
        }
        // These elements hold nothing: a child element fails here, and stray text fails inside
        // nextChild. A false return leaves the reader on the element's end tag.
        if (nextChild())
            fail(QStringLiteral("<%1> cannot hold <%2>").arg(n, m_xml.name()));
        checkXml();
        return e;
    }

    QXmlStreamReader m_xml;
};

} // namespace

// Parses into a local template and moves it to out only on success, so a failure leaves out reset
// to an empty ReportTemplate rather than half-filled. A Failure without a line takes the reader's
// current line; on success, error is reset.
bool ReportTemplate::parse(const QString &source, ReportTemplate *out, TemplateError *error)
{
    Reader reader(source);
    ReportTemplate t;
    try {
        reader.read(t);
    } catch (const Failure &f) {
        *out = ReportTemplate();
        if (error) {
            error->line = f.line > 0 ? f.line : reader.line();
            error->message = f.message;
        }
        return false;
    }
    *out = std::move(t);
    if (error)
        *error = TemplateError();
    return true;
}

} // namespace flotar::report
