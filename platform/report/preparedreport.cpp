#include "preparedreport.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

namespace flotar::report {

namespace {

QFont fontOf(const TemplateFont &f)
{
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    // Outlines scale with the device: a PDF and a picture of the same page
    // break their lines at the same words.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Letter by letter, without shaping: a ligature glyph ("fl" in
    // "Škofljica") would reach a PDF's text as one character that no search
    // for the word finds. Kept for every device so the pages break alike.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QString fontKey(const TemplateFont &f)
{
    return f.family + QLatin1Char('|') + QString::number(f.size) + QLatin1Char(f.bold ? 'b' : '-')
           + QLatin1Char(f.italic ? 'i' : '-');
}

} // namespace

void PreparedReport::paint(QPainter &p, int page) const
{
    if (page < 0 || page >= pageCount() || !p.device())
        return;
    const double k = p.device()->logicalDpiX() / 25.4;
    auto px = [k](const QRectF &r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    QHash<QString, QFont> fonts;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const ReportItem &it : pages[size_t(page)].items) {
        const QRectF r = px(it.rect);
        switch (it.kind) {
        case ReportItem::Text: {
            if (qAlpha(it.fill))
                p.fillRect(r, QColor::fromRgba(it.fill));
            if (!it.text.isEmpty()) {
                const QString key = fontKey(it.font);
                auto f = fonts.find(key);
                if (f == fonts.end())
                    f = fonts.insert(key, fontOf(it.font));
                p.setFont(*f);
                p.setPen(QColor::fromRgba(it.color));
                // A small inner gap keeps the text off its frame.
                const double gap = 0.5 * k;
                p.drawText(r.adjusted(gap, 0, -gap, 0), it.align | (it.wrap ? Qt::TextWordWrap : 0), it.text);
            }
            if (it.frame && it.pen > 0) {
                p.setPen(QPen(QColor::fromRgba(it.color), it.pen * k));
                if (it.frame & FrameLeft)
                    p.drawLine(r.topLeft(), r.bottomLeft());
                if (it.frame & FrameTop)
                    p.drawLine(r.topLeft(), r.topRight());
                if (it.frame & FrameRight)
                    p.drawLine(r.topRight(), r.bottomRight());
                if (it.frame & FrameBottom)
                    p.drawLine(r.bottomLeft(), r.bottomRight());
            }
            break;
        }
        case ReportItem::Line:
            p.setPen(QPen(QColor::fromRgba(it.color), std::max(it.pen * k, 1.0)));
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ReportItem::Rect:
            if (qAlpha(it.fill))
                p.fillRect(r, QColor::fromRgba(it.fill));
            if (it.pen > 0) {
                p.setPen(QPen(QColor::fromRgba(it.color), it.pen * k));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
            break;
        case ReportItem::Image:
            if (!it.image.isNull())
                p.drawImage(r, it.image);
            break;
        }
    }
    p.restore();
}

QStringList PreparedReport::texts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pageCount())
        return out;
    for (const ReportItem &it : pages[size_t(page)].items)
        if (it.kind == ReportItem::Text)
            out << it.text;
    return out;
}

} // namespace flotar::report
