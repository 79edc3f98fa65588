/*
 * Writes a prepared report's pages out as PDF, HTML, an Excel sheet, JPEG pictures or to a
 * printer. PDF, JPEG and the printer each paint every page through PreparedReport::paint. HTML
 * places each item as an absolutely positioned box in millimetres. The sheet groups text items
 * into rows by their tops and into columns by clustering their left edges over all pages. Every
 * writer first refuses a report with no pages. Files are written through SaveFile, or for the
 * sheet through a locked ".part" file that is renamed into place, so a failed write does not leave
 * half a file in the target's place.
 */
#include "reportoutput.h"

#include "datetime.h"
#include "numbers.h"
#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>


#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace flotar::report {

namespace {

bool setError(QString *error, const QString &text)
{
    // A null error pointer is allowed: the text is then dropped, and false is still returned.
    if (error)
        *error = text;
    return false;
}

bool noPages(const PreparedReport &report, QString *error)
{
    // True, with the error set, only for a report with no pages; callers return false on true.
    return report.isEmpty() ? !setError(error, QStringLiteral("the report has no pages")) : false;
}

// A page wider than high is a landscape layout of the upright size.
QPageLayout layoutOf(const PreparedReport &report)
{
    // For example, 297 × 210 mm is wide: it becomes a 210 × 297 page turned to landscape, with no
    // margins, so paint() places items from the paper's edge.
    const bool wide = report.pageSize.width() > report.pageSize.height();
    const QSizeF upright = wide ? report.pageSize.transposed() : report.pageSize;
    return QPageLayout(QPageSize(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

QString xmlEscape(const QString &s)
{
    // The same escaping serves both element text and attribute values, because it also turns
    // quotes into entities.
    return s.toHtmlEscaped();
}

// The subject of the document travels in its metadata: the writer has no
// field of its own for it.
QByteArray xmpPacket(const QString &title)
{
    const QString t = xmlEscape(title);
    return QStringLiteral(
               "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
               "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
               "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">"
               "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>"
               "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Report</rdf:li></rdf:Alt></dc:description>"
               "<xmp:CreatorTool>Flotar</xmp:CreatorTool><pdf:Producer>Flotar</pdf:Producer>"
               "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
        .arg(t)
        .toUtf8();
}

// A CSS string between single quotes: every character but letters, digits,
// blanks, "-" and "_" as a hex escape, so that a template's text can end
// neither the string, the declaration nor the attribute it stands in.
QString cssString(const QString &s)
{
    QString out = QStringLiteral("'");
    // Walks code points, not UTF-16 units, so a character outside the basic plane becomes one
    // escape. For example a'b gives 'a\27 b'; the blank after the hex ends the escape in CSS.
    for (const char32_t c : s.toUcs4()) {
        const bool plain = c == ' ' || c == '-' || c == '_' || QChar::isLetterOrNumber(c);
        out += plain ? QString::fromUcs4(&c, 1) : QStringLiteral("\\%1 ").arg(uint(c), 0, 16);
    }
    return out + QLatin1Char('\'');
}

QString mm(double v)
{
    // Always two decimals: 3.5 gives "3.50mm".
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

QString cssColour(QRgb c)
{
    // The alpha is dropped; callers test qAlpha() themselves where transparency matters.
    return QColor::fromRgba(c).name(QColor::HexRgb);
}

} // namespace

// ---- PDF ---------------------------------------------------------------------------

bool writePdf(const PreparedReport &report, const QString &path, QString *error)
{
    if (noPages(report, error))
        return false;
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return setError(error, path + QStringLiteral(": ") + file.errorString());
    {
        QPdfWriter pdf(&file);
        // 1200 dots per inch, the painter's resolution on the page.
        pdf.setResolution(1200);
        pdf.setPageLayout(layoutOf(report));
        pdf.setTitle(report.title.isEmpty() ? QStringLiteral("Report") : report.title);
        pdf.setCreator(QStringLiteral("Flotar"));
        // The packet carries report.title as it stands, even when it is empty and the document
        // title falls back to "Report".
        pdf.setDocumentXmpMetadata(xmpPacket(report.title));
        QPainter p;
        if (!p.begin(&pdf))
            return setError(error, path + QStringLiteral(": the PDF cannot be started"));
        for (int i = 0; i < report.pageCount(); ++i) {
            // The writer starts with a page open, so a new page is added before every page but the
            // first.
            if (i > 0)
                pdf.newPage();
            report.paint(p, i);
        }
        p.end();
    }
    if (!file.commit())
        return setError(error, path + QStringLiteral(": ") + file.errorString());
    return true;
}

// ---- HTML ----------------------------------------------------------------------------

bool writeHtml(const PreparedReport &report, const QString &path, QString *error)
{
    if (noPages(report, error))
        return false;
    QString h;
    // Reserves about one million characters up front, so appending many small items does not keep
    // reallocating.
    h.reserve(1 << 20);
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/><title>") + xmlEscape(report.title)
         + QStringLiteral("</title>\n<style>\nbody{margin:0;background:#9a9a9a}\n"
                          ".page{position:relative;overflow:hidden;background:#fff;margin:4mm auto;width:")
         + mm(report.pageSize.width()) + QStringLiteral(";height:") + mm(report.pageSize.height())
         + QStringLiteral("}\n.page div{position:absolute;box-sizing:border-box;overflow:hidden}\n"
                          ".page .t{display:flex;white-space:pre;padding:0 0.5mm;line-height:1.15}\n"
                          ".page .w{white-space:pre-wrap}\n</style></head><body>\n");
    for (const ReportPage &page : report.pages) {
        h += QStringLiteral("<div class=\"page\">\n");
        for (const ReportItem &it : page.items) {
            // The box uses the normalised rectangle, so a rectangle stored with a negative width
            // or height still gets positive CSS sizes.
            const QRectF r = it.rect.normalized();
            const QString box = QStringLiteral("left:") + mm(r.x()) + QStringLiteral(";top:") + mm(r.y())
                                + QStringLiteral(";width:") + mm(r.width()) + QStringLiteral(";height:")
                                + mm(r.height());
            switch (it.kind) {
            case ReportItem::Text: {
                QString style = box + QStringLiteral(";font-family:") + cssString(it.font.family)
                                + QStringLiteral(";font-size:") + QString::number(it.font.size)
                                + QStringLiteral("pt;color:") + cssColour(it.color);
                if (it.font.bold)
                    style += QStringLiteral(";font-weight:bold");
                if (it.font.italic)
                    style += QStringLiteral(";font-style:italic");
                if (qAlpha(it.fill))
                    style += QStringLiteral(";background:") + cssColour(it.fill);
                // In the flex box justify-content places the text across and align-items places it
                // up and down. Right wins over centre, and with no vertical flag the text is
                // centred.
                style += (it.align & Qt::AlignRight)     ? QStringLiteral(";justify-content:flex-end;text-align:right")
                         : (it.align & Qt::AlignHCenter) ? QStringLiteral(";justify-content:center;text-align:center")
                                                         : QStringLiteral(";justify-content:flex-start");
                style += (it.align & Qt::AlignTop)      ? QStringLiteral(";align-items:flex-start")
                         : (it.align & Qt::AlignBottom) ? QStringLiteral(";align-items:flex-end")
                                                        : QStringLiteral(";align-items:center");
                // Each frame bit adds its side's border, drawn in the text colour; a zero pen
                // draws no border even when bits are set.
                if (it.frame && it.pen > 0) {
                    const QString border = mm(it.pen) + QStringLiteral(" solid ") + cssColour(it.color);
                    static const struct { int side; const char *css; } sides[] = {
                        {FrameLeft, ";border-left:"}, {FrameTop, ";border-top:"},
                        {FrameRight, ";border-right:"}, {FrameBottom, ";border-bottom:"}};
                    for (const auto &s : sides)
                        if (it.frame & s.side)
                            style += QLatin1String(s.css) + border;
                }
                // The style is escaped as well because it sits inside a double-quoted attribute;
                // cssString only keeps the font name inside its CSS string.
                h += QStringLiteral("<div class=\"t") + (it.wrap ? QStringLiteral(" w") : QString())
                     + QStringLiteral("\" style=\"") + xmlEscape(style) + QStringLiteral("\">") + xmlEscape(it.text)
                     + QStringLiteral("</div>\n");
                break;
            }
            case ReportItem::Line: {
                // Only straight lines: a slanted one has no box to draw it with.
                const QLineF l(it.rect.topLeft(), it.rect.bottomRight());
                // Even a line with no pen width is drawn at least 0.1 mm thick.
                const QString border = mm(std::max(it.pen, 0.1)) + QStringLiteral(" solid ") + cssColour(it.color);
                // A line counts as horizontal or vertical when its other extent is under 0.01 mm;
                // one that is neither writes nothing.
                if (std::abs(l.dy()) < 0.01)
                    h += QStringLiteral("<div style=\"") + box + QStringLiteral(";height:0;border-top:") + border
                         + QStringLiteral("\"></div>\n");
                else if (std::abs(l.dx()) < 0.01)
                    h += QStringLiteral("<div style=\"") + box + QStringLiteral(";width:0;border-left:") + border
                         + QStringLiteral("\"></div>\n");
                break;
            }
            case ReportItem::Rect: {
                QString style = box;
                if (qAlpha(it.fill))
                    style += QStringLiteral(";background:") + cssColour(it.fill);
                // The border is drawn in the item's colour and the fill in its fill colour; a
                // transparent fill adds no background.
                if (it.pen > 0)
                    style += QStringLiteral(";border:") + mm(it.pen) + QStringLiteral(" solid ") + cssColour(it.color);
                h += QStringLiteral("<div style=\"") + style + QStringLiteral("\"></div>\n");
                break;
            }
            case ReportItem::Image:
                // Image items write nothing to the HTML.
                break;
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return setError(error, path + QStringLiteral(": ") + file.errorString());
    // The written byte count is not checked here; commit() is what reports a failure to put the
    // file in place.
    file.write(h.toUtf8());
    if (!file.commit())
        return setError(error, path + QStringLiteral(": ") + file.errorString());
    return true;
}

// ---- Excel -----------------------------------------------------------------------------

QString excelNumberFormat(const QString &mask, bool dateValue)
{
    // An empty mask gives an empty format, and the sheet then writes the cell with no number
    // format.
    if (mask.isEmpty())
        return QString();
    if (dateValue) {
        QString f = mask;
        // For dates, zzz becomes 000 and n or N becomes m, so "dd.mm.yyyy hh:nn:ss.zzz" gives
        // "dd.mm.yyyy hh:mm:ss.000". zzz is replaced before the single letters are.
        f.replace(QLatin1String("zzz"), QLatin1String("000"));
        f.replace(QLatin1Char('n'), QLatin1Char('m'));
        f.replace(QLatin1Char('N'), QLatin1Char('m'));
        return f;
    }
    // Only the mask's first section counts. For "#,##0.00 EUR;-#,##0.00 EUR" the prefix is empty,
    // the core is "#,##0.00" and the suffix is " EUR". The grouping comma is seen and dropped, the
    // fraction is "00" and there is one integer zero. The result is #,##0.00" EUR".
    QString m = mask.section(QLatin1Char(';'), 0, 0);
    int i = 0;
    QString prefix, core;
    while (i < m.size() && !QStringLiteral("#0,.").contains(m[i]))
        prefix += m[i++];
    while (i < m.size() && QStringLiteral("#0,.").contains(m[i]))
        core += m[i++];
    const QString suffix = m.mid(i);
    const bool groups = core.contains(QLatin1Char(','));
    core.remove(QLatin1Char(','));
    const int dot = core.indexOf(QLatin1Char('.'));
    const QString frac = dot >= 0 ? core.mid(dot + 1) : QString();
    const int zeros = int((dot >= 0 ? core.left(dot) : core).count(QLatin1Char('0')));
    QString out = groups ? QStringLiteral("#,##") + QString(std::max(zeros, 1), QLatin1Char('0'))
                         : QString(std::max(zeros, 1), QLatin1Char('0'));
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    auto quoted = [](const QString &s) {
        // Quotes are removed from the text before it is wrapped, so a prefix or suffix cannot end
        // the quoted part early.
        return s.isEmpty() ? s : QLatin1Char('"') + QString(s).remove(QLatin1Char('"')) + QLatin1Char('"');
    };
    return quoted(prefix) + out + quoted(suffix);
}

namespace {

struct Cellish
{
    // The index into the column positions; items in the same row and column are joined into one
    // cell.
    int column = 0;
    const ReportItem *item = nullptr;
};

// Groups of nearby positions: each position's group is the first one within tolerance.
std::vector<double> clusters(std::vector<double> v, double tolerance)
{
    std::sort(v.begin(), v.end());
    std::vector<double> out;
    for (double x : v)
        if (out.empty() || x - out.back() > tolerance)
            out.push_back(x);
    return out;
}

int clusterOf(const std::vector<double> &c, double x, double tolerance)
{
    // The last group start no more than tolerance to the right of x. With groups 10, 12 and 30,
    // both 10.6 and 11.5 fall in group 0 and 12.9 falls in group 1.
    auto it = std::upper_bound(c.begin(), c.end(), x + tolerance);
    return int(it - c.begin()) - 1;
}

} // namespace

bool writeXlsx(const PreparedReport &report, const QString &path, QString *error)
{
    if (noPages(report, error))
        return false;
    constexpr double kRowTolerance = 0.5, kColumnTolerance = 1.0;
    std::vector<double> lefts;
    // Columns are clustered over all pages together, so every page's rows share the same sheet
    // columns. Empty texts take no part in rows or columns.
    for (const ReportPage &page : report.pages)
        for (const ReportItem &it : page.items)
            if (it.kind == ReportItem::Text && !it.text.isEmpty())
                lefts.push_back(it.rect.left());
    const std::vector<double> columns = clusters(lefts, kColumnTolerance);

    // Rows in page order, top to bottom; within a row the items by column.
    std::vector<std::vector<Cellish>> rows;
    for (const ReportPage &page : report.pages) {
        std::vector<const ReportItem *> texts;
        for (const ReportItem &it : page.items)
            if (it.kind == ReportItem::Text && !it.text.isEmpty())
                texts.push_back(&it);
        // Stable, so items with the same top keep their order on the page.
        std::stable_sort(texts.begin(), texts.end(), [](const ReportItem *a, const ReportItem *b) {
            return a->rect.top() < b->rect.top();
        });
        // Reset on every page, so the first item of each page always opens a new row; rows never
        // span two pages.
        double rowTop = -1e9;
        for (const ReportItem *it : texts) {
            if (rows.empty() || it->rect.top() - rowTop > kRowTolerance) {
                rows.emplace_back();
                rowTop = it->rect.top();
            }
            rows.back().push_back({clusterOf(columns, it->rect.left(), kColumnTolerance), it});
        }
    }

    const QString temp = path + QStringLiteral(".part");
    // Any leftover ".part" is removed first, and open() below creates the file afresh.
    QFile::remove(temp);
    const QByteArray tempName = QFile::encodeName(temp);
    // Locked while it is written, so another copy of the program starting
    // meanwhile does not take it for a leftover (the writer truncates the
    // same file, keeping the lock).
    struct Lock
    {
        int fd;
        ~Lock()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } lock{::open(tempName.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)};
    // LOCK_NB makes a ".part" already locked by another writer fail at once with its errno, rather
    // than wait for it.
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0)
        return setError(error, temp + QStringLiteral(": ") + qt_error_string(errno));
    lxw_workbook *wb = workbook_new(tempName.constData());
    if (!wb) {
        QFile::remove(temp);
        return setError(error, path + QStringLiteral(": the workbook cannot be started"));
    }
    const QByteArray title = report.title.toUtf8();
    lxw_doc_properties props = {};
    // title must outlive workbook_close(), which writes the properties; it lives to the end of
    // this function.
    props.title = const_cast<char *>(title.constData());
    props.subject = const_cast<char *>("Report");
    workbook_set_properties(wb, &props);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);

    QHash<QString, lxw_format *> formats;
    auto formatFor = [&](const QString &numberFormat, bool bold) -> lxw_format * {
        if (numberFormat.isEmpty() && !bold)
            return nullptr;
        // One format per pair of number format and boldness, created once and reused by every cell
        // that needs it. A cell with neither gets no format.
        const QString key = numberFormat + QLatin1Char(bold ? '\1' : '\0');
        auto it = formats.find(key);
        if (it != formats.end())
            return *it;
        lxw_format *f = workbook_add_format(wb);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        if (bold)
            format_set_bold(f);
        formats.insert(key, f);
        return f;
    };

    std::vector<double> widths(columns.size(), 0.0);
    for (size_t c = 0; c < columns.size(); ++c)
        widths[c] = c + 1 < columns.size() ? columns[c + 1] - columns[c] : 0.0;

    for (size_t r = 0; r < rows.size(); ++r) {
        auto &row = rows[r];
        std::stable_sort(row.begin(), row.end(), [](const Cellish &a, const Cellish &b) { return a.column < b.column; });
        for (size_t k = 0; k < row.size();) {
            const int col = row[k].column;
            size_t end = k;
            while (end < row.size() && row[end].column == col)
                ++end;
            const ReportItem &it = *row[k].item;
            if (col + 1 == int(columns.size()))
                widths[size_t(col)] = std::max(widths[size_t(col)], it.rect.width());
            const auto rr = lxw_row_t(r);
            const auto cc = lxw_col_t(std::max(col, 0));
            // Only a lone item with a value becomes a number cell. Several items in one cell, or
            // an item without a value, are written as their texts joined by blanks, bold when the
            // first item is.
            if (end - k == 1 && it.value.isValid()) {
                const bool date = it.value.typeId() == QMetaType::QDateTime;
                QString nf = excelNumberFormat(it.format, date);
                double number = it.value.toDouble();
                if (date) {
                    const QDateTime dt = it.value.toDateTime();
                    number = toDayCount(dt);
                    if (nf.isEmpty())
                        nf = dt.time() == QTime(0, 0) ? QStringLiteral("dd.mm.yyyy") : QStringLiteral("dd.mm.yyyy hh:mm:ss");
                }
                worksheet_write_number(ws, rr, cc, number, formatFor(nf, it.font.bold));
            } else {
                QStringList parts;
                for (size_t j = k; j < end; ++j)
                    parts << row[j].item->text;
                worksheet_write_string(ws, rr, cc, parts.join(QLatin1Char(' ')).toUtf8().constData(),
                                       formatFor(QString(), it.font.bold));
            }
            k = end;
        }
    }
    // A character of the default sheet font is about 1.9 mm wide.
    for (size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(2.0, widths[c] / 1.9), nullptr);

    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        // The lock's destructor closes the descriptor on every return, removing the ".part" first.
        QFile::remove(temp);
        return setError(error, path + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(rc)));
    }
    // In place of the old file at once, with its mode: never a moment
    // without it, nor a file other users may read when the old one was not.
    if (QFileInfo::exists(path)) {
        QFile written(temp);
        if (!written.open(QIODevice::ReadWrite) || !takeModeAndOwner(written.handle(), path, true)) {
            QFile::remove(temp);
            return setError(error, path + QStringLiteral(": cannot be replaced"));
        }
    }
    // rename() puts the new file in the old one's place in a single step on the same file system.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return setError(error, path + QStringLiteral(": cannot be replaced"));
    }
    return true;
}

// ---- pictures and the printer ------------------------------------------------------------

bool writeJpeg(const PreparedReport &report, const QString &base, int dpi, QString *error)
{
    if (noPages(report, error))
        return false;
    // The resolution is held between 24 and 1200 dpi. At 150 dpi a 210 mm width is 210 / 25.4 ×
    // 150 ≈ 1240 pixels.
    dpi = std::clamp(dpi, 24, 1200);
    const QSize size(int(std::lround(report.pageSize.width() / 25.4 * dpi)),
                     int(std::lround(report.pageSize.height() / 25.4 * dpi)));
    for (int i = 0; i < report.pageCount(); ++i) {
        QImage img(size, QImage::Format_RGB32);
        // 150 dpi is 150 / 0.0254 ≈ 5906 dots per metre, stored so that viewers show the page at
        // its real size.
        const int dpm = int(std::lround(dpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        img.fill(Qt::white);
        QPainter p(&img);
        report.paint(p, i);
        p.end();
        // Pages are numbered from 1: base.1.jpg, base.2.jpg and so on. The first failure stops the
        // loop, and the pages already written stay.
        const QString path = base + QLatin1Char('.') + QString::number(i + 1) + QStringLiteral(".jpg");
        SaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !img.save(&file, "JPG", 90) || !file.commit())
            return setError(error, path + QStringLiteral(": ") + file.errorString());
    }
    return true;
}

bool printReport(const PreparedReport &report, QPrinter &printer, QString *error)
{
    if (noPages(report, error))
        return false;
    // Full page, so the layout's zero margins measure from the paper's edge, as the pages were
    // placed.
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(report));
    printer.setDocName(report.title);
    QPainter p;
    if (!p.begin(&printer))
        return setError(error, QStringLiteral("the printer cannot be started"));
    // The printer's page range is 1-based, with 0 meaning unset, and is clamped to the pages there
    // are. For example, 2 to 5 of a three-page report prints pages 2 and 3, indexes 1 and 2.
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? std::min(printer.toPage(), report.pageCount()) - 1 : report.pageCount() - 1;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        report.paint(p, i);
    }
    p.end();
    return true;
}

} // namespace flotar::report
