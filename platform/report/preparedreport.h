#pragma once
// A prepared report: its pages with every item placed in millimetres from
// the page's top left corner, ready for the outputs (reportoutput.h), the
// preview and the printer. A plain value: copy it, keep it, compare texts.
#include "reporttemplate.h"

#include <QImage>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QPainter;

namespace flotar::report {

struct ReportItem
{
    enum Kind { Text, Line, Rect, Image };
    Kind kind = Text;
    QRectF rect;          // mm; a line runs from topLeft to bottomRight
    QString text;
    // A text that is one placeholder keeps its value typed (a double or a
    // QDateTime, invalid otherwise) and its mask, for typed spreadsheet cells.
    QVariant value;
    QString format;
    TemplateFont font;    // family and size always set
    QRgb color = 0xff000000;
    QRgb fill = 0;        // alpha 0: none
    double pen = 0.2;     // mm
    int align = 0x0081;   // Qt::Alignment
    bool wrap = false;
    int frame = 0;        // FrameSide bits
    QImage image;
};

struct ReportPage
{
    std::vector<ReportItem> items;
};

struct PreparedReport
{
    QString title;
    QSizeF pageSize{210, 297}; // mm
    std::vector<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.empty(); }
    // Draws page (0-based) with its top left corner at the painter's origin,
    // 1 mm being the device's resolution / 25.4 pixels; fonts follow the
    // device's resolution too.
    void paint(QPainter &painter, int page) const;
    // The texts of a page in the order they were placed.
    QStringList texts(int page) const;
};

} // namespace flotar::report
