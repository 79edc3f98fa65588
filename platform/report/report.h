#pragma once
// The report: a template, the values it prints (variables) and the datasets
// it walks, bound under the names the template uses. prepare() walks them
// and gives the pages (preparedreport.h); the outputs write those.
//
//   Report rep;
//   if (!rep.load(appDir + "naprave.fr3")) ...rep.errorString()...
//   rep.clearVariables();
//   rep.setVariable("lpartner", partnerName);
//   rep.bindDataset("ravto", devices);
//   PreparedReport pages = rep.prepare();
//   writePdf(pages, path);
//
// Walking moves the bound datasets' cursors in their current order and
// filter (their views hear of it once, at the end) and puts every walked
// cursor back where it was. A data band calls its dataset's onFirst hook
// after moving to the first row and onNext after every later move, before
// anything of that row is printed, so a hook may move or filter other
// datasets to match the row. Main thread only.
#include "preparedreport.h"
#include "reporttemplate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace flotar {
class TClientDataSet;
}

namespace flotar::report {

struct DatasetHooks
{
    std::function<void()> onFirst;
    std::function<void()> onNext;
};

class Report
{
public:
    Report();

    // Reads a template file. A missing or unreadable file, or one that is
    // no valid template, leaves the report empty and says why in
    // errorString() (and errorLine() for a fault in the text).
    bool load(const QString &path);
    // The same from a Qt resource (":/reports/urni.fr3").
    bool loadBuiltIn(const QString &resource);
    // The same from text; images are looked for in baseDir. fileName names
    // the file the text is of (the designer's), for fileName().
    bool loadFromText(const QString &source, const QString &baseDir = QString(), const QString &fileName = QString());
    // An empty report: nothing to print.
    void clear();
    bool isEmpty() const { return m_template.isEmpty(); }
    // The file of the last load (empty after clear, or loadFromText without one).
    QString fileName() const { return m_fileName; }
    QString source() const { return m_source; }
    QString errorString() const { return m_error; }
    int errorLine() const { return m_errorLine; }
    const ReportTemplate &reportTemplate() const { return m_template; }

    // Variables are typed values: a text prints as it stands, a number with
    // "." and any mask given in the placeholder. Names are matched without
    // regard to case; a name with a leading blank is a category entry of
    // the old designer and is not a variable (it is dropped).
    void clearVariables();
    void setVariable(const QString &name, const QString &text);
    void setVariable(const QString &name, const char *text) { setVariable(name, QString::fromUtf8(text)); }
    void setVariable(const QString &name, double number);
    QVariant variable(const QString &name) const; // invalid when not set
    QStringList variableNames() const;            // in the order they were first set

    // Binds a dataset under the name the template uses ({userName.FIELD}).
    // Binding the same name again replaces it. The report does not own it.
    void bindDataset(const QString &userName, TClientDataSet *dataSet, DatasetHooks hooks = {});
    void unbindDatasets();
    TClientDataSet *dataset(const QString &userName) const;

    // Walks the datasets and places the bands. An empty report gives no pages.
    PreparedReport prepare();

    // The time {date} and {time} print; the wall clock unless set.
    std::function<QDateTime()> clock;

private:
    friend class Preparer;
    struct Binding
    {
        QString name;
        TClientDataSet *dataSet = nullptr;
        DatasetHooks hooks;
    };
    bool fail(const QString &error, int line = 0);
    void setValue(const QString &name, const QVariant &value);

    ReportTemplate m_template;
    QString m_fileName, m_source, m_error;
    int m_errorLine = 0;
    std::vector<std::pair<QString, QVariant>> m_variables;
    std::vector<Binding> m_bindings;
};

// A template loaded to print, preview or export.
enum class TemplateLoad {
    Loaded,
    Missing, // no such file: the report is left as it was
    Failed,  // the file is there but unreadable or no valid template: the report is empty
};

// Loads path into rep. On Failed, message says which file and why, in the
// language table's words, for the window to show in place of the report:
// an empty report would pass for the template's.
TemplateLoad loadTemplate(Report &rep, const QString &path, QString *message);

// The message for a template file that is not there, in the language
// table's words, for a window that cleared its report before the load and
// so has no earlier template to print with.
QString missingTemplateMessage(const QString &path);

} // namespace flotar::report
