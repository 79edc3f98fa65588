#pragma once
// A report template read into bands and elements (the format is described in
// docs/report-templates.md). Every text is compiled once into literal pieces
// and placeholders, so a report prepared many times parses nothing again.
// Needs only Qt Core: the template can be read and checked without a screen.
//
//   ReportTemplate t;
//   TemplateError e;
//   if (!ReportTemplate::parse(xmlText, &t, &e)) show(e.line, e.message);
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace flotar::report {

// One piece of a compiled text.
struct TextPart
{
    enum Kind { Literal, Variable, Field, Aggregate, Page, Pages, Date, Time };
    Kind kind = Literal;
    QString text;     // Literal: the text; Variable: its name; Field, Aggregate: the field
    QString dataset;  // Field, Aggregate: the dataset's user name
    QString function; // Aggregate: "sum", "count", "min", "max" or "avg"
    QString format;   // the mask after "|" (empty: the value's own text)
};

// A text with "{...}" placeholders; "{{" stands for "{".
struct TemplateText
{
    std::vector<TextPart> parts;

    // False and the reason when a placeholder is malformed.
    static bool compile(const QString &source, TemplateText *out, QString *error);
    // The placeholder when it is the whole text (its value can stay typed).
    const TextPart *single() const;
    bool usesPages() const;
};

struct TemplateFont
{
    QString family;   // empty: the report's
    double size = 0;  // points; 0: the report's
    bool bold = false;
    bool italic = false;
};

enum class ElementKind { Text, Line, Rect, Image, Bars };

// Frame sides of a text.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct TemplateElement
{
    ElementKind kind = ElementKind::Text;
    int line = 0;           // where it stands in the source
    QRectF rect;            // mm from the band's top left corner (a line runs from topLeft to bottomRight)
    TemplateText text;      // Text
    TemplateFont font;
    quint32 color = 0xff000000;  // ARGB of the text, the line or the outline
    quint32 fill = 0;            // ARGB of the background; alpha 0: none
    double pen = 0.2;            // mm; 0: no outline (rectangles)
    int align = 0x0001 | 0x0080; // Qt::AlignLeft | Qt::AlignVCenter
    bool wrap = false;
    int frame = 0;               // FrameSide bits
    QString source;              // Image: the file, relative to the template's folder
    // Bars: one bar per row of dataset, its height from field, label under it.
    QString dataset, field, label;
    double max = 0;              // the top of the scale; 0: the largest value
    bool values = false;         // the value above every bar
};

enum class BandKind { Title, PageHeader, Data, GroupHeader, GroupFooter, Summary, PageFooter };

struct TemplateBand
{
    BandKind kind = BandKind::Data;
    int line = 0;
    double height = 0;          // mm
    // "if": the band shows only while variable ifName has the text ifValue.
    bool hasCondition = false;
    QString ifName, ifValue;
    QString dataset;            // Data: the dataset it walks
    TemplateText groupBy;       // GroupHeader: the group's key
    std::vector<TemplateElement> elements;
    std::vector<TemplateBand> children;         // nested data bands, printed below the elements
    std::shared_ptr<const TemplateBand> groupHeader, groupFooter; // Data only
};

struct TemplateError
{
    int line = 0;
    QString message;
    QString text() const;       // "line N: message"
};

struct ReportTemplate
{
    QString name;               // document title of the outputs
    QSizeF page{210, 297};      // mm, after the orientation
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    TemplateFont font{QStringLiteral("DejaVu Sans"), 9, false, false};
    QString baseDir;            // where images are looked for
    std::shared_ptr<const TemplateBand> title, pageHeader, pageFooter, summary;
    std::vector<TemplateBand> body; // the top-level data bands, in order

    bool isEmpty() const { return !title && !pageHeader && !pageFooter && !summary && body.empty(); }
    // Reads the XML source. On failure out is left empty and error says where.
    static bool parse(const QString &source, ReportTemplate *out, TemplateError *error);
};

} // namespace flotar::report
