/*
 * Turns a loaded report template, named variables and bound datasets into a PreparedReport whose
 * items are placed in millimetres on pages. Report keeps the parsed template, the variables and
 * the bindings, and prepare() hands them to a Preparer for a single run. The run first gathers
 * every aggregate placeholder and switches off the views of the bound datasets. It then places the
 * title, the body bands with their rows and groups, and the summary, opening a new page whenever a
 * band does not fit. Once the last page is known, it writes the page count into the texts that
 * asked for it.
 */
#include "report.h"

#include "reporttext.h"

#include "clientdataset.h"
#include "datetime.h"
#include "displayformat.h"
#include "numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>

namespace flotar::report {

namespace {

// Stands for {pages} until the last page is known.
const QChar kPagesMark(0xE000);

// A point is 1/72 inch and an inch is 25.4 mm, so 10 pt gives about 3.53 mm.
double mmOfPoints(double pt)
{
    return pt * 25.4 / 72.0;
}

// Only these integer and floating types count as numbers; every other type, bool included, is
// formatted as text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// With an empty mask each kind gets its default format; with a mask, numbers go through double and
// dates through the date-time mask. A bare time is set on 30.12.1899, the day-count origin, so the
// mask sees only the time of day.
QString valueText(const QVariant &v, const QString &mask)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (isNumber(v))
        return mask.isEmpty() ? formatFloat(v.toDouble()) : formatNumberMask(mask, v.toDouble());
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return mask.isEmpty() ? dateTimeToStr(v.toDateTime()) : formatDateTimeMask(mask, v.toDateTime());
    case QMetaType::QDate:
        return mask.isEmpty() ? formatDate(v.toDate()) : formatDateTimeMask(mask, naive(v.toDate()));
    case QMetaType::QTime:
        return mask.isEmpty() ? formatTime(v.toTime())
                              : formatDateTimeMask(mask, naive(QDate(1899, 12, 30), v.toTime()));
    default: {
        // A text that reads as a date takes a date mask ("Odhod" is kept as text).
        bool ok = false;
        // When the mask is empty no parse is tried, ok stays false, and the text is returned
        // unchanged.
        const QDateTime dt = mask.isEmpty() ? QDateTime() : parseDateTime(v.toString(), &ok);
        return ok ? formatDateTimeMask(mask, dt) : v.toString();
    }
    }
}

// The spreadsheet form of a value: a double or a QDateTime; invalid for the rest.
QVariant typedValue(const QVariant &v)
{
    // Times, strings and booleans all give an invalid value, so their cells stay plain text; a
    // QDate becomes a naive date-time.
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (isNumber(v))
        return QVariant(v.toDouble());
    if (v.typeId() == QMetaType::QDateTime)
        return v;
    if (v.typeId() == QMetaType::QDate)
        return QVariant(naive(v.toDate()));
    return QVariant();
}

} // namespace

// ---- the report object -------------------------------------------------------

Report::Report() = default;

// Dropping the template means a failed load never leaves an earlier template in use; returning
// false lets callers write return fail(...).
bool Report::fail(const QString &error, int line)
{
    m_template = ReportTemplate();
    m_error = error;
    m_errorLine = line;
    return false;
}

// The source is cleared first, so a file that cannot be read leaves no stale text behind.
// Existence is checked on its own to give a "no such file" message, and relative image paths later
// resolve against the file's directory.
bool Report::load(const QString &path)
{
    m_fileName = path;
    m_source.clear();
    QFile f(path);
    if (!f.exists())
        return fail(path + QStringLiteral(": no such file"));
    if (!f.open(QIODevice::ReadOnly))
        return fail(path + QStringLiteral(": ") + f.errorString());
    const QString text = QString::fromUtf8(f.readAll());
    return loadFromText(text, QFileInfo(path).absolutePath(), path);
}

bool Report::loadBuiltIn(const QString &resource)
{
    return load(resource);
}

// The file name and source are kept even when parsing fails; the error and its line are cleared
// only on success.
bool Report::loadFromText(const QString &source, const QString &baseDir, const QString &fileName)
{
    m_fileName = fileName;
    m_source = source;
    TemplateError e;
    ReportTemplate t;
    if (!ReportTemplate::parse(source, &t, &e))
        return fail(e.text(), e.line);
    m_template = std::move(t);
    m_template.baseDir = baseDir;
    m_error.clear();
    m_errorLine = 0;
    return true;
}

// The existence check runs before load, so Missing leaves rep untouched. Open failures from load
// start with the path and ": ", which mid(path.size() + 2) strips: "C:/r/a.rep: Permission denied"
// becomes "Permission denied". Parse errors do not start with the path and are kept whole.
TemplateLoad loadTemplate(Report &rep, const QString &path, QString *message)
{
    if (!QFileInfo::exists(path))
        return TemplateLoad::Missing;
    if (rep.load(path))
        return TemplateLoad::Loaded;
    if (message) {
        // Faults in the text come as "line N: ..."; a file that cannot be
        // opened is named already.
        QString why = rep.errorString();
        if (why.startsWith(path))
            why = why.mid(path.size() + 2);
        *message = uiText(QStringLiteral("Report"), QStringLiteral("loadfailed"),
                          QDir::toNativeSeparators(path) + QStringLiteral(": ") + why,
                          QStringLiteral("Predloge poročila ni mogoče naložiti, poročilo ni pripravljeno: <par>"));
    }
    return TemplateLoad::Failed;
}

QString missingTemplateMessage(const QString &path)
{
    return uiText(QStringLiteral("Report"), QStringLiteral("missing"), QDir::toNativeSeparators(path),
                  QStringLiteral("Predloga poročila ne obstaja, poročilo ni pripravljeno: <par>"));
}

// Variables and dataset bindings survive this; only the template, its source and the error state
// are reset.
void Report::clear()
{
    m_template = ReportTemplate();
    m_fileName.clear();
    m_source.clear();
    m_error.clear();
    m_errorLine = 0;
}

void Report::clearVariables()
{
    m_variables.clear();
}

void Report::setVariable(const QString &name, const QString &text)
{
    setValue(name, QVariant(text));
}

void Report::setVariable(const QString &name, double number)
{
    setValue(name, QVariant(number));
}

// Names that are empty or begin with whitespace are ignored. Matching ignores case and keeps the
// first spelling: setting "Total" and then "TOTAL" updates one entry, and variableNames() still
// lists "Total".
void Report::setValue(const QString &name, const QVariant &value)
{
    if (name.isEmpty() || name.at(0).isSpace())
        return;
    for (auto &v : m_variables)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
            v.second = value;
            return;
        }
    m_variables.emplace_back(name, value);
}

// An unknown name gives an invalid QVariant, which valueText renders as an empty string.
QVariant Report::variable(const QString &name) const
{
    for (const auto &v : m_variables)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0)
            return v.second;
    return QVariant();
}

QStringList Report::variableNames() const
{
    QStringList out;
    for (const auto &v : m_variables)
        out << v.first;
    return out;
}

// Binding an existing name again (case ignored) replaces its dataset and hooks in place. A null
// dataset may be stored; the Preparer treats it as unbound.
void Report::bindDataset(const QString &userName, TClientDataSet *dataSet, DatasetHooks hooks)
{
    for (Binding &b : m_bindings)
        if (b.name.compare(userName, Qt::CaseInsensitive) == 0) {
            b.dataSet = dataSet;
            b.hooks = std::move(hooks);
            return;
        }
    m_bindings.push_back({userName, dataSet, std::move(hooks)});
}

void Report::unbindDatasets()
{
    m_bindings.clear();
}

TClientDataSet *Report::dataset(const QString &userName) const
{
    for (const Binding &b : m_bindings)
        if (b.name.compare(userName, Qt::CaseInsensitive) == 0)
            return b.dataSet;
    return nullptr;
}

// ---- preparation -----------------------------------------------------------------

class Preparer
{
public:
    // Only a reference to the report's template is kept, so the report must not load another
    // template while run() is going.
    explicit Preparer(Report &r) : m_rep(r), m_t(r.m_template) {}

    PreparedReport run()
    {
        // Title and page size are set even for an empty template, which then yields no pages.
        m_out.title = m_t.name;
        m_out.pageSize = m_t.page;
        if (m_t.isEmpty())
            return m_out;
        // The time is read once, so every date and time placeholder on every page shows the same
        // instant.
        m_now = m_rep.clock ? m_rep.clock() : nowLocal();
        collectAggregates();
        m_scopes.emplace_back();
        // Aggregates are collected before the outer scope is sized, because every scope needs one
        // accumulator per aggregate.
        m_scopes.back().acc.resize(m_aggs.size());

        // Views hear of the walk once, at the end, also when a hook throws.
        struct Quiet
        {
            std::vector<TClientDataSet *> sets;
            ~Quiet()
            {
                for (TClientDataSet *ds : sets)
                    ds->EnableControls();
            }
        } quiet;
        // A dataset bound under several names is disabled only once, matching the single
        // EnableControls call in Quiet's destructor.
        for (const Report::Binding &b : m_rep.m_bindings)
            if (b.dataSet && std::find(quiet.sets.begin(), quiet.sets.end(), b.dataSet) == quiet.sets.end()) {
                b.dataSet->DisableControls();
                quiet.sets.push_back(b.dataSet);
            }

        // startPage places the title band itself on page one; only its child bands are walked
        // here.
        startPage();
        if (m_t.title && visible(*m_t.title))
            for (const TemplateBand &child : m_t.title->children)
                walk(child);
        for (const TemplateBand &band : m_t.body)
            walk(band);
        // The summary goes through printBand, so it moves to a new page when it does not fit and
        // its children are walked.
        if (m_t.summary)
            printBand(*m_t.summary);
        finishPage();
        // This must come after the last page is finished, since only then is the total known.
        resolvePages();
        return std::move(m_out);
    }

private:
    // min and max are meaningful only once count is above zero; temporal marks day counts that
    // should come back as date-times.
    struct Acc
    {
        double sum = 0, min = 0, max = 0;
        qint64 count = 0;
        bool temporal = false;
    };
    // walked lists the datasets whose rows this scope has seen, which decides whether aggregate()
    // uses the accumulators or asks the dataset itself.
    struct Scope
    {
        std::vector<Acc> acc;
        QSet<const TClientDataSet *> walked;
    };
    struct AggKey
    {
        QString function, dataset, field;
    };

    // ---- datasets and values ----------------------------------------------

    const Report::Binding *binding(const QString &name) const
    {
        for (const Report::Binding &b : m_rep.m_bindings)
            if (b.dataSet && b.name.compare(name, Qt::CaseInsensitive) == 0)
                return &b;
        return nullptr;
    }
    // Bindings to an inactive dataset count as missing, so their placeholders print empty.
    TClientDataSet *dataset(const QString &name) const
    {
        const Report::Binding *b = binding(name);
        return b && b->dataSet->Active() ? b->dataSet : nullptr;
    }
    // A row stored in m_peek overrides the cursor; it is set only while the next row's group key
    // is being evaluated.
    int rowOf(const TClientDataSet *ds) const
    {
        const auto it = m_peek.constFind(ds);
        return it != m_peek.constEnd() ? it.value() : ds->CurrentIndex();
    }

    // The dataset and field are lower-cased but the function is not, e.g. "sum|orders|amount".
    static QString aggregateKey(const TextPart &p)
    {
        return p.function + QLatin1Char('|') + p.dataset.toLower() + QLatin1Char('|') + p.text.toLower();
    }
    // Each distinct aggregate gets one index into m_aggs, however often it appears.
    void collectText(const TemplateText &text)
    {
        for (const TextPart &p : text.parts) {
            if (p.kind != TextPart::Aggregate)
                continue;
            const QString key = aggregateKey(p);
            if (!m_aggIndex.contains(key)) {
                m_aggIndex.insert(key, int(m_aggs.size()));
                m_aggs.push_back({p.function, p.dataset, p.text});
            }
        }
    }
    void collectBand(const TemplateBand &b)
    {
        collectText(b.groupBy);
        for (const TemplateElement &e : b.elements)
            collectText(e.text);
        for (const TemplateBand &c : b.children)
            collectBand(c);
        if (b.groupHeader)
            collectBand(*b.groupHeader);
        if (b.groupFooter)
            collectBand(*b.groupFooter);
    }
    // Group keys, child bands and group headers and footers are all searched, so every aggregate
    // in the template has an accumulator before any row is read.
    void collectAggregates()
    {
        for (const auto &b : {m_t.title, m_t.pageHeader, m_t.pageFooter, m_t.summary})
            if (b)
                collectBand(*b);
        for (const TemplateBand &b : m_t.body)
            collectBand(b);
    }

    // Adds the current row of ds to every open scope.
    void accumulate(const TClientDataSet *ds, const QString &name)
    {
        // Null cells are skipped entirely; non-numeric cells raise count but not sum, min or max.
        // Date cells become day counts, and Time values in milliseconds become fractions of a day:
        // 06:00 is 21 600 000 ms, which gives 0.25.
        const int row = ds->CurrentIndex();
        for (size_t i = 0; i < m_aggs.size(); ++i) {
            if (m_aggs[i].dataset.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const int fi = ds->FieldIndex(m_aggs[i].field);
            if (fi < 0)
                continue;
            const Cell &c = ds->CellAt(row, fi);
            if (isNull(c))
                continue;
            const FieldType type = ds->Fields(fi)->DataType();
            double v = 0;
            bool number = true;
            if (const auto *n = std::get_if<qint64>(&c))
                v = isTemporalType(type) && type != FieldType::Time ? msToDayCount(*n)
                    : type == FieldType::Time                       ? double(*n) / kMsPerDay
                                                                    : double(*n);
            else if (const auto *d = std::get_if<double>(&c))
                v = *d;
            else
                number = false;
            // The row is added to every open scope, so the whole-report totals and each enclosing
            // group all include it.
            for (Scope &s : m_scopes) {
                Acc &a = s.acc[i];
                ++a.count;
                if (!number)
                    continue;
                a.temporal = isTemporalType(type);
                a.sum += v;
                if (a.count == 1 || v < a.min)
                    a.min = v;
                if (a.count == 1 || v > a.max)
                    a.max = v;
            }
        }
    }

    // If the innermost scope has not walked the dataset, the dataset computes the aggregate itself
    // from an expression such as "sum(Amount)"; any exception gives an empty value. count is
    // returned even when it is zero. The other functions give nothing for zero rows, and only min
    // and max turn day counts back into date-times.
    QVariant aggregate(const TextPart &p) const
    {
        const int i = m_aggIndex.value(aggregateKey(p), -1);
        TClientDataSet *ds = dataset(p.dataset);
        if (i < 0 || !ds)
            return QVariant();
        const Scope &s = m_scopes.back();
        if (!s.walked.contains(ds)) {
            // Not walked here: over the dataset as it stands.
            try {
                return ds->Aggregate(p.function + QLatin1Char('(') + p.text + QLatin1Char(')'));
            } catch (const std::exception &) {
                return QVariant();
            }
        }
        const Acc &a = s.acc[size_t(i)];
        if (p.function == QLatin1String("count"))
            return QVariant(double(a.count));
        if (a.count == 0)
            return QVariant();
        auto stamp = [&](double v) { return a.temporal ? QVariant(fromDayCount(v)) : QVariant(v); };
        if (p.function == QLatin1String("sum"))
            return QVariant(a.sum);
        if (p.function == QLatin1String("avg"))
            return QVariant(a.sum / double(a.count));
        return stamp(p.function == QLatin1String("min") ? a.min : a.max);
    }

    // The value of one placeholder (typed) and its text.
    QString evalPart(const TextPart &p, QVariant *typed) const
    {
        QVariant v;
        switch (p.kind) {
        case TextPart::Literal:
            return p.text;
        case TextPart::Variable:
            v = m_rep.variable(p.text);
            break;
        case TextPart::Field: {
            TClientDataSet *ds = dataset(p.dataset);
            if (!ds)
                return QString();
            const int fi = ds->FieldIndex(p.text);
            const int row = rowOf(ds);
            if (fi < 0 || row < 0)
                return QString();
            v = ds->ValueAt(row, fi);
            if (p.format.isEmpty()) {
                if (typed)
                    *typed = typedValue(v);
                return ds->DisplayTextAt(row, fi);
            }
            break;
        }
        case TextPart::Aggregate:
            v = aggregate(p);
            break;
        case TextPart::Page:
            v = double(m_out.pages.size());
            break;
        case TextPart::Pages:
            return QString(kPagesMark);
        case TextPart::Date:
            if (p.format.isEmpty())
                return formatDate(m_now.date());
            v = m_now;
            break;
        case TextPart::Time:
            if (p.format.isEmpty())
                return formatTime(m_now.time());
            v = m_now;
            break;
        }
        if (typed)
            *typed = typedValue(v);
        return valueText(v, p.format);
    }

    // A typed value and format are reported only when the text is one placeholder; mixed texts
    // yield a plain string and leave the item's value invalid.
    QString evalText(const TemplateText &t, QVariant *typed = nullptr, QString *format = nullptr) const
    {
        if (const TextPart *one = t.single()) {
            if (format)
                *format = one->format;
            return evalPart(*one, typed);
        }
        QString out;
        for (const TextPart &p : t.parts)
            out += evalPart(p, nullptr);
        return out;
    }

    // The variable's default text, trimmed, must equal ifValue exactly, case included. An unset
    // variable reads as "", so its band shows only when ifValue is empty.
    bool visible(const TemplateBand &b) const
    {
        if (!b.hasCondition)
            return true;
        const QVariant v = m_rep.variable(b.ifName);
        return valueText(v, QString()).trimmed() == b.ifValue;
    }

    // ---- pages ----------------------------------------------------------------

    double contentWidth() const { return m_t.page.width() - m_t.marginLeft - m_t.marginRight; }

    // The footer's height is reserved whenever a page footer exists, even if its condition hides
    // it. m_pageTop marks where content starts, so need() can tell an empty page.
    void startPage()
    {
        m_out.pages.emplace_back();
        m_y = m_t.marginTop;
        m_bottom = m_t.page.height() - m_t.marginBottom - (m_t.pageFooter ? m_t.pageFooter->height : 0);
        if (m_out.pages.size() == 1 && m_t.title && visible(*m_t.title)) {
            place(*m_t.title, m_y);
            m_y += m_t.title->height;
        }
        if (m_t.pageHeader && visible(*m_t.pageHeader)) {
            place(*m_t.pageHeader, m_y);
            m_y += m_t.pageHeader->height;
        }
        m_pageTop = m_y;
    }

    // The footer is anchored to the bottom margin, not placed at the current line.
    void finishPage()
    {
        if (m_t.pageFooter && visible(*m_t.pageFooter))
            place(*m_t.pageFooter, m_t.page.height() - m_t.marginBottom - m_t.pageFooter->height);
    }

    // Room for height on this page, else the next page (a band taller than
    // a whole page is placed anyway and clipped by the page).
    void need(double height)
    {
        if (m_y + height > m_bottom + 1e-6 && m_y > m_pageTop + 1e-6) {
            finishPage();
            startPage();
        }
    }

    // keepWith adds the height of the band that must follow, so a group header is never left alone
    // at the foot of a page.
    void printBand(const TemplateBand &b, double keepWith = 0)
    {
        if (!visible(b))
            return;
        need(b.height + keepWith);
        place(b, m_y);
        m_y += b.height;
        for (const TemplateBand &child : b.children)
            walk(child);
    }

    // An item whose whole text is the count and has no mask also gets the count as a number for
    // typed cells.
    void resolvePages()
    {
        const QString count = QString::number(m_out.pages.size());
        for (const auto &at : m_pagesItems) {
            ReportItem &it = m_out.pages[size_t(at.first)].items[size_t(at.second)];
            it.text.replace(kPagesMark, count);
            if (it.text == count && it.format.isEmpty())
                it.value = double(m_out.pages.size());
        }
    }

    // ---- data bands -------------------------------------------------------------

    void walk(const TemplateBand &band)
    {
        const Report::Binding *b = binding(band.dataset);
        TClientDataSet *ds = b && b->dataSet->Active() ? b->dataSet : nullptr;
        if (!ds || !visible(band))
            return;
        // The cursor goes back where it was, also when a hook throws.
        struct Back
        {
            TClientDataSet *ds;
            TClientDataSet::Bookmark mark;
            ~Back()
            {
                if (mark && ds->BookmarkValid(mark))
                    ds->GotoBookmark(mark);
            }
        } back{ds, ds->GetBookmark()};
        // A copy is taken because a hook that calls bindDataset may reallocate m_bindings and
        // leave b dangling.
        const DatasetHooks hooks = b->hooks;
        // The dataset is marked as walked in every open scope before any row, so an empty dataset
        // gives a count of 0 rather than a query to the dataset.
        for (Scope &s : m_scopes)
            s.walked.insert(ds);
        ds->First();
        if (ds->IsEmpty())
            return;
        // onFirst runs once before the first row is placed; onNext runs after each later move,
        // never for the first row.
        if (hooks.onFirst)
            hooks.onFirst();
        const TemplateBand *header = band.groupHeader.get();
        bool groupOpen = false;
        QString key;
        while (!ds->Eof()) {
            // A group starts on its first row: the key is read from that row, a scope is pushed,
            // and the header keeps the first data band with it.
            if (header && !groupOpen) {
                key = evalText(header->groupBy);
                m_scopes.emplace_back();
                m_scopes.back().acc.resize(m_aggs.size());
                m_scopes.back().walked.insert(ds);
                groupOpen = true;
                printBand(*header, band.height);
            }
            // Accumulating before placing lets the row's own band show running totals that include
            // the row.
            accumulate(ds, band.dataset);
            need(band.height);
            place(band, m_y);
            m_y += band.height;
            for (const TemplateBand &child : band.children)
                walk(child);
            const int next = ds->CurrentIndex() + 1;
            // The last row is found from the index and RecordCount, not from Eof, so the group can
            // close before Next is called.
            const bool last = next >= ds->RecordCount();
            if (groupOpen) {
                bool ends = last;
                // The next row's key is read through m_peek without moving the cursor: if rows 0
                // to 2 have key "Ljubljana" and row 3 has "Maribor", the footer prints after row 2
                // and its scope is closed.
                if (!last) {
                    m_peek.insert(ds, next);
                    ends = evalText(header->groupBy) != key;
                    m_peek.remove(ds);
                }
                if (ends) {
                    if (band.groupFooter)
                        printBand(*band.groupFooter);
                    m_scopes.pop_back();
                    groupOpen = false;
                }
            }
            if (last)
                break;
            ds->Next();
            if (ds->Eof())
                break;
            if (hooks.onNext)
                hooks.onNext();
        }
        // This closes a group left open when the loop ended through Eof after Next.
        if (groupOpen) {
            if (band.groupFooter)
                printBand(*band.groupFooter);
            m_scopes.pop_back();
        }
    }

    // ---- items ------------------------------------------------------------------

    TemplateFont fontOf(const TemplateFont &f) const
    {
        TemplateFont r = f;
        if (r.family.isEmpty())
            r.family = m_t.font.family;
        if (r.size <= 0)
            r.size = m_t.font.size;
        r.bold = f.bold || m_t.font.bold;
        r.italic = f.italic || m_t.font.italic;
        return r;
    }

    // Images are cached by their source string, including ones that failed to load, so each source
    // is read once per run. Absolute and ":" resource paths are used as given; others are taken
    // relative to the template's directory.
    QImage image(const QString &src)
    {
        auto it = m_images.find(src);
        if (it == m_images.end()) {
            const QString path = QDir::isAbsolutePath(src) || src.startsWith(QLatin1Char(':'))
                                     ? src
                                     : QDir(m_t.baseDir).filePath(src);
            it = m_images.insert(src, QImage(path));
        }
        return *it;
    }

    // The index is taken before push_back, so it is the new item's position; resolvePages uses it
    // to find texts holding the page-count mark.
    void add(ReportItem &&item)
    {
        auto &items = m_out.pages.back().items;
        if (item.kind == ReportItem::Text && item.text.contains(kPagesMark))
            m_pagesItems.emplace_back(int(m_out.pages.size()) - 1, int(items.size()));
        items.push_back(std::move(item));
    }

    // A width of zero or less stretches to the right edge of the content area, e.g. content width
    // 190 mm and x 40 mm give 150 mm. A height of zero or less reaches the band's bottom. Lines
    // keep their rect, since it holds their two end points.
    void place(const TemplateBand &band, double top)
    {
        const double left = m_t.marginLeft;
        for (const TemplateElement &e : band.elements) {
            QRectF r = e.rect.translated(left, top);
            if (e.kind != ElementKind::Line) {
                if (e.rect.width() <= 0)
                    r.setWidth(std::max(0.0, contentWidth() - e.rect.x()));
                if (e.rect.height() <= 0)
                    r.setHeight(std::max(0.0, band.height - e.rect.y()));
            }
            ReportItem it;
            it.rect = r;
            it.color = e.color;
            it.fill = e.fill;
            it.pen = e.pen;
            switch (e.kind) {
            case ElementKind::Text:
                it.kind = ReportItem::Text;
                it.text = evalText(e.text, &it.value, &it.format);
                it.font = fontOf(e.font);
                it.align = e.align;
                it.wrap = e.wrap;
                it.frame = e.frame;
                add(std::move(it));
                break;
            case ElementKind::Line:
                it.kind = ReportItem::Line;
                add(std::move(it));
                break;
            case ElementKind::Rect:
                it.kind = ReportItem::Rect;
                add(std::move(it));
                break;
            case ElementKind::Image:
                it.kind = ReportItem::Image;
                it.image = image(e.source);
                if (!it.image.isNull())
                    add(std::move(it));
                break;
            case ElementKind::Bars:
                placeBars(e, r);
                break;
            }
        }
    }

    // One bar per row of the dataset as it stands; labels under the bars,
    // values above them when asked for.
    void placeBars(const TemplateElement &e, const QRectF &area)
    {
        TClientDataSet *ds = dataset(e.dataset);
        if (!ds || ds->IsEmpty())
            return;
        const int fi = ds->FieldIndex(e.field);
        const int li = e.label.isEmpty() ? -1 : ds->FieldIndex(e.label);
        if (fi < 0)
            return;
        const int n = ds->RecordCount();
        std::vector<double> values(size_t(n), 0.0);
        // A fixed maximum above zero is used as given; otherwise the largest value sets the scale,
        // and if no value is positive no bar is drawn.
        double top = e.max;
        for (int r = 0; r < n; ++r) {
            const QVariant v = ds->ValueAt(r, fi);
            values[size_t(r)] = v.isValid() ? v.toDouble() : 0.0;
            if (e.max <= 0)
                top = std::max(top, values[size_t(r)]);
        }
        const TemplateFont font = fontOf(e.font);
        // Each caption row is 1.4 times the font size: 8 pt is about 2.82 mm, giving a row of
        // about 3.95 mm.
        const double textH = mmOfPoints(font.size) * 1.4;
        const double labelsH = li >= 0 ? textH : 0;
        const double valuesH = e.values ? textH : 0;
        const double plotTop = area.top() + valuesH;
        const double plotH = area.height() - labelsH - valuesH;
        // n is at least 1 here because empty datasets have already returned.
        const double slot = area.width() / n;
        if (plotH <= 0 || slot <= 0)
            return;
        ReportItem axis;
        axis.kind = ReportItem::Line;
        axis.rect = QRectF(QPointF(area.left(), plotTop + plotH), QPointF(area.right(), plotTop + plotH));
        axis.color = 0xff808080;
        for (int r = 0; r < n; ++r) {
            const double x = area.left() + slot * r;
            const double v = values[size_t(r)];
            // Values are clamped to 0 through top, so negative values get no bar and values above
            // a fixed maximum stop at the plot's top.
            const double h = top > 0 ? std::clamp(v / top, 0.0, 1.0) * plotH : 0;
            if (h > 0) {
                ReportItem bar;
                bar.kind = ReportItem::Rect;
                // The bar fills the middle 70% of its slot: a 20 mm slot gives a 14 mm bar
                // starting 3 mm in.
                bar.rect = QRectF(x + slot * 0.15, plotTop + plotH - h, slot * 0.7, h);
                bar.fill = e.fill;
                bar.pen = 0;
                add(std::move(bar));
            }
            auto caption = [&](const QString &text, double y, const QVariant &value) {
                ReportItem t;
                t.kind = ReportItem::Text;
                t.rect = QRectF(x, y, slot, textH);
                t.text = text;
                t.value = value;
                t.font = font;
                t.color = e.color;
                // In Qt::Alignment bits this is horizontally and vertically centred.
                t.align = 0x0004 | 0x0080;
                add(std::move(t));
            };
            if (li >= 0)
                caption(ds->DisplayTextAt(r, li), plotTop + plotH, typedValue(ds->ValueAt(r, li)));
            // Zero values get no caption; the caption sits just above the bar's top.
            if (e.values && v != 0)
                caption(ds->DisplayTextAt(r, fi), plotTop + plotH - h - textH, QVariant(v));
        }
        // The axis is added last, so it is drawn over the bars' lower ends.
        add(std::move(axis));
    }

    Report &m_rep;
    const ReportTemplate &m_t;
    PreparedReport m_out;
    QDateTime m_now;
    double m_y = 0, m_bottom = 0, m_pageTop = 0;
    std::vector<AggKey> m_aggs;
    QHash<QString, int> m_aggIndex;
    std::vector<Scope> m_scopes;
    // An entry exists only while walk() compares the next row's group key.
    QHash<const TClientDataSet *, int> m_peek; // a row read ahead without moving the cursor
    QHash<QString, QImage> m_images;
    std::vector<std::pair<int, int>> m_pagesItems; // (page, item) holding {pages}
};

// Each call builds a fresh Preparer, so caches, scopes and pages never carry over from an earlier
// run.
PreparedReport Report::prepare()
{
    return Preparer(*this).run();
}

} // namespace flotar::report
