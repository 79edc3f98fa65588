#pragma once
// TClientDataSet: the program's in-memory table. Every service reply is loaded
// into one (a binary packet), several are kept as local files (binary or XML),
// and the grids show them through TDataSetModel.
//
// Quick use:
//   TClientDataSet ds;
//   ds.AddField("id", FieldType::Integer);
//   ds.AddField("opis", FieldType::String, 30);
//   ds.CreateDataSet();
//   ds.Append(); ds.FieldByName("id")->SetAsInteger(1); ds.Post();
//   QByteArray packet = ds.SaveToPacket();
//   TClientDataSet other; other.LoadFromPacket(packet, &error);
//   for (other.First(); !other.Eof(); other.Next()) other.FieldByName("opis")->AsString();
//
// Rows live in insertion ("natural") order; the active index and the filter
// are kept as a permutation of row numbers, updated in place by Post.
// TField pointers stay valid until the dataset's structure changes (loading a
// packet into a dataset without declared fields, Close of such a dataset).
#include "datasettypes.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace flotar {

class TClientDataSet;
class CompiledExpr;
struct DataPacket;

enum class DataSetState { Inactive, Browse, Edit, Insert };

class TField
{
public:
    const QString &FieldName() const { return m_def.name; }
    FieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }
    int Index() const { return m_index; }
    const TFieldDef &Def() const { return m_def; }
    TClientDataSet *DataSet() const { return m_ds; }

    bool ReadOnly() const { return m_def.readOnly; }
    void SetReadOnly(bool on) { m_def.readOnly = on; }
    bool Required() const { return m_def.required; }
    void SetRequired(bool on) { m_def.required = on; }
    QString DisplayFormat() const { return m_def.displayFormat; }
    void SetDisplayFormat(const QString &f) { m_def.displayFormat = f; }
    // The field's rule (null: none). A post refuses a value of the record
    // that breaks it (EFieldRefused) before BeforePost runs.
    const FieldRule *Rule() const { return m_def.rule.get(); }
    void SetRule(const FieldRule &rule)
    {
        m_def.rule = std::make_shared<const FieldRule>(rule);
        m_effective.reset();
    }
    // The message that refuses text typed as the field's value, empty when
    // it fits: by EffectiveRule (the declared rule, or the type's).
    QString Refusal(const QString &text) const;

    // Values of the active record (the edit buffer while editing/inserting,
    // else the current row). Null reads as "", 0, false and an invalid date-time.
    bool IsNull() const;
    QString AsString() const;
    qint64 AsLargeInt() const;
    int AsInteger() const { return int(AsLargeInt()); }
    // Numbers as double; dates and times as the platform's day count.
    double AsFloat() const;
    QDateTime AsDateTime() const; // naive wall-clock, Qt::UTC spec
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    // Null, qlonglong, double, bool, QDateTime/QDate/QTime, QString or QByteArray.
    QVariant Value() const;
    // The text with the display format applied (what a grid shows).
    QString DisplayText() const;
    const Cell &RawCell() const;

    // Writing needs the Edit or Insert state; read-only fields refuse.
    // A text that is not a value of the type throws EDatabaseError.
    void Clear();
    void SetAsString(const QString &text);
    void SetAsInteger(qint64 value);
    void SetAsFloat(double value);
    void SetAsDateTime(const QDateTime &value);
    void SetAsBoolean(bool value);
    void SetAsBytes(const QByteArray &value);
    void SetValue(const QVariant &value);
    void SetRawCell(const Cell &c);

private:
    friend class TClientDataSet;
    TField(TClientDataSet *ds, int index, const TFieldDef &def) : m_ds(ds), m_index(index), m_def(def) {}
    Cell &writable();
    TClientDataSet *m_ds;
    int m_index;
    TFieldDef m_def;
    QString m_foldedName;
    // EffectiveRule(m_def), made when first asked: an import asks it of
    // every value.
    mutable std::shared_ptr<const FieldRule> m_effective;
};

struct TIndexDef
{
    QString name;
    QString fields;          // "a;b;c"
    QString descFields;      // fields sorted descending
    QString caseInsFields;   // text fields compared without regard to case
    bool descending = false;       // every field descending
    bool caseInsensitive = false;  // every text field without regard to case
    // Text fields holding day-first date-times ("DD.MM.YYYY hh:mm:ss"),
    // ordered by the moment they name, so 31.01 comes before 01.02; a text
    // that names no moment sorts with the nulls, before every moment.
    QString dateTextFields;
};

struct TLocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false; // a text value matches fields that begin with it
};

// Read-only view of one row, handed to filter predicates.
class TRecordRef
{
public:
    TRecordRef(const TClientDataSet &ds, const RowCells &row) : m_ds(ds), m_row(row) {}
    const Cell &cell(int field) const { return m_row[size_t(field)]; }
    bool isNull(int field) const;
    QString asString(int field) const;
    qint64 asInteger(int field) const;
    double asFloat(int field) const;
    const TClientDataSet &dataSet() const { return m_ds; }

private:
    const TClientDataSet &m_ds;
    const RowCells &m_row;
};

struct TAggregate
{
    QString name;
    QString expression;   // "sum(poraba)/sum(pot3)*100000", "count(*)", ...
    QString displayFormat;
};

class TClientDataSet : public QObject
{
    Q_OBJECT
public:
    using Hook = std::function<void(TClientDataSet &, DataSetState)>;
    using RecordFilter = std::function<bool(const TRecordRef &)>;

    explicit TClientDataSet(QObject *parent = nullptr);
    explicit TClientDataSet(const QString &name, QObject *parent = nullptr);
    ~TClientDataSet() override;

    QString Name() const { return objectName(); }
    void SetName(const QString &n) { setObjectName(n); }
    int Tag() const { return m_tag; }
    void SetTag(int t) { m_tag = t; }

    // ---- structure -------------------------------------------------------
    // Declares a field (only while inactive). Width 0 of a text field is 20.
    TField *AddField(const QString &name, FieldType type, int size = 0, int scale = 0, bool required = false);
    TField *AddField(const TFieldDef &def);
    // Opens the declared structure with no rows.
    void CreateDataSet();
    // Drops the rows; a dataset whose fields came from a packet loses them too.
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    DataSetState State() const { return m_state; }
    // True when the fields were declared (they survive loads and Close).
    bool HasDeclaredFields() const { return m_declared; }

    int FieldCount() const { return int(m_fields.size()); }
    TField *Fields(int i) const { return m_fields[size_t(i)].get(); }
    // Look-up without regard to case; FindField gives nullptr, FieldByName throws.
    TField *FindField(const QString &name) const;
    TField *FieldByName(const QString &name) const;
    int FieldIndex(const QString &name) const;
    QStringList FieldNames() const;
    std::vector<TFieldDef> FieldDefs() const;
    // Structure id: changes whenever the fields change (caches key on it).
    quint64 StructureId() const { return m_structureId; }

    // ---- cursor ----------------------------------------------------------
    // Moving while editing posts a modified record first (cancels an unmodified one).
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_view.empty(); }
    int RecordCount() const { return int(m_view.size()); } // rows passing the filter
    int RecNo() const; // 1-based; 0 when empty; -1 while inserting
    void SetRecNo(int recNo); // out of range: ignored

    using Bookmark = quint64; // 0 is no bookmark
    Bookmark GetBookmark() const;
    bool BookmarkValid(Bookmark b) const;
    bool GotoBookmark(Bookmark b);

    // ---- editing ---------------------------------------------------------
    void Append(); // new row at the end (in its index place once posted)
    void Insert(); // new row before the current one
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode(); // post a modified edit, cancel an untouched one
    bool Modified() const { return m_modified; }
    // While inserting: the view row the new row stands before until it is
    // posted (RecordCount() when it is appended); -1 in the other states.
    int InsertRow() const;
    // Changes whenever an edit, append or insert begins: tells one edit of
    // the dataset from the next.
    quint64 EditSerial() const { return m_editSerial; }
    void EmptyDataSet();

    // Whether Post holds the record to its fields' rules (on by default).
    // Off while the program copies in rows it did not take from the user
    // (a reply of the service, a file), so that a stored value outside a
    // rule is still listed. Only the fields an edit changed are held to
    // them: a row with an old value outside its rule can still be edited.
    void SetRulesChecked(bool on) { m_rulesChecked = on; }
    bool RulesChecked() const { return m_rulesChecked; }
    // The rules off for a scope, on again however it ends.
    class RulesOff
    {
    public:
        explicit RulesOff(TClientDataSet *ds) : m_ds(ds) { m_ds->SetRulesChecked(false); }
        ~RulesOff() { m_ds->SetRulesChecked(true); }
        RulesOff(const RulesOff &) = delete;
        RulesOff &operator=(const RulesOff &) = delete;

    private:
        TClientDataSet *m_ds;
    };

    // Hooks; a hook may throw to stop the operation (the state stays as it was).
    Hook BeforePost;   // state is Edit or Insert
    Hook AfterPost;    // called with the state the post came from
    Hook BeforeDelete;
    Hook AfterScroll;  // after every cursor move

    // Notification batching: while disabled, no signals are sent; the last
    // EnableControls sends one changed() when anything happened.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // ---- search ----------------------------------------------------------
    // keyFields "a;b"; values one per field (a single value for one field).
    // Searches the rows in view (filter, index order); moves there when found.
    bool Locate(const QString &keyFields, const QVariantList &values, TLocateOptions opts = {});
    bool Locate(const QString &keyField, const QVariant &value, TLocateOptions opts = {});
    // The same search without moving the cursor and in any state (a pending
    // edit or insert stays as it is): the text of resultField in the first
    // stored row that matches, nullopt when none does. hiddenRowsToo: rows
    // the filter hides count as well.
    std::optional<QString> LookupText(const QString &keyFields, const QVariantList &values,
                                      const QString &resultField, TLocateOptions opts = {},
                                      bool hiddenRowsToo = false) const;

    // ---- indexes -----------------------------------------------------------
    void AddIndex(const TIndexDef &def);
    void AddIndex(const QString &name, const QString &fields, const QString &descFields = {},
                  const QString &caseInsFields = {});
    void DeleteIndex(const QString &name); // unknown name: ignored
    bool HasIndex(const QString &name) const;
    const TIndexDef *IndexDef(const QString &name) const;
    QStringList IndexNames() const;
    // Selects an index by name ("" = natural order); unknown name throws.
    void SetIndexName(const QString &name);
    QString IndexName() const { return m_indexName; }
    // A sort on fields without a named index ("" = natural order).
    void SetIndexFieldNames(const QString &fields);
    QString IndexFieldNames() const;

    // ---- filters ---------------------------------------------------------
    // Sets the filter text. A text that does not compile gives false and the
    // error (FilterError()); the dataset is then unfiltered by text.
    bool SetFilter(const QString &text, QString *error = nullptr);
    QString Filter() const { return m_filterText; }
    QString FilterError() const { return m_filterError; }
    void SetFiltered(bool on);
    bool Filtered() const { return m_filtered; }
    // A predicate that applies, with the text, while Filtered is on.
    void SetFilterFunction(RecordFilter f);
    // Re-evaluates the filter on every row (after outside data it reads changed).
    void Refilter();

    // ---- aggregates ------------------------------------------------------
    // Over the rows in view. Expressions: sum, count, min, max, avg of a field or
    // expression, count(*), combined with + - * / and numbers. Null when there
    // are no rows or on division by zero; an invalid expression throws.
    QVariant Aggregate(const QString &expression) const;
    void AddAggregate(const TAggregate &a);
    QVariant AggregateValue(const QString &name) const;
    QString AggregateText(const QString &name) const; // with its display format
    std::vector<TAggregate> Aggregates() const { return m_aggregates; }

    // ---- change log --------------------------------------------------------
    int ChangeCount() const { return m_changeCount; }
    void MergeChangeLog() { m_changeCount = 0; }

    // ---- copying -----------------------------------------------------------
    // Takes another dataset's fields (unless fields are declared here) and all
    // its rows in its natural order.
    void CopyFrom(const TClientDataSet &src);
    // Appends a copy of every row of src, whose fields must be these very
    // fields (names, types and sizes in the same order; false otherwise,
    // nothing appended). skipField is not copied (-1: none): it stays null, or
    // is numbered when it is auto-increment here, whatever its type in src.
    // The index is rebuilt once and the cursor ends on the last appended row,
    // as after appending and posting them one by one; much faster for whole days.
    bool AppendRowsFrom(const TClientDataSet &src, int skipField = -1);
    // The same as EmptyDataSet, MergeChangeLog and AppendRowsFrom in a row,
    // but reusing the memory of the rows it replaces: reloading a whole day
    // needs no fresh memory.
    bool ReplaceRowsFrom(const TClientDataSet &src, int skipField = -1);
    void CopyStructure(const TClientDataSet &src);

    // ---- packets and files -----------------------------------------------
    // A binary packet (a service reply, a ".cds" file). On any error the
    // dataset keeps its previous content and the error text names the problem.
    bool LoadFromPacket(const QByteArray &packet, QString *error = nullptr);
    QByteArray SaveToPacket() const;
    bool LoadFromXml(const QByteArray &xml, QString *error = nullptr);
    QByteArray SaveToXml() const;
    // Binary or XML by the content; saving picks XML for a ".xml" name.
    // Saving writes aside and renames: a failed save leaves the old file whole.
    bool LoadFromFile(const QString &path, QString *error = nullptr);
    // A file's bytes already read, told apart as LoadFromFile does.
    bool LoadFromFileBytes(const QByteArray &bytes, QString *error = nullptr);
    bool SaveToFile(const QString &path, QString *error = nullptr) const;
    bool SaveToFile(const QString &path, bool xml, QString *error) const;

    // ---- row access without moving the cursor (models, reports) ----------
    // viewRow is 0-based in the current order; out of range gives a null cell.
    const Cell &CellAt(int viewRow, int field) const;
    QString TextAt(int viewRow, int field) const;
    QString DisplayTextAt(int viewRow, int field) const;
    QVariant ValueAt(int viewRow, int field) const;
    int CurrentIndex() const { return m_view.empty() ? -1 : m_cur; } // 0-based

signals:
    // Rows, order, filter or structure changed: views should reload.
    void changed();
    // One row's values changed in place (0-based view row).
    void rowChanged(int viewRow);
    // The current row moved (0-based view row, -1 when empty).
    void scrolled(int viewRow);
    // A post is about to run (before BeforePost): controls that hold a typed
    // value not yet in the record put it there now.
    void aboutToPost();
    // An edit, append or insert began (views that show the row being
    // inserted, navigators that offer Post).
    void editStarted();

private:
    friend class TField;
    friend class TRecordRef;
    friend struct DataSetAccess;

    struct KeyPart { int field; bool desc; bool ci; bool dateText; };
    struct LocateCache;
    struct LocateQuery
    {
        std::vector<int> idx;
        std::vector<Cell> want;
        std::vector<bool> ci, prefix;
    };
    bool prepareLocate(const QString &keyFields, const QVariantList &values, TLocateOptions opts,
                       LocateQuery &q) const;
    // The stored row (natural number) of the first match in the current order; -1 when none.
    int findLocated(const LocateQuery &q, bool hiddenRowsToo) const;
    void notifyEditStarted();

    void checkActive() const;
    // Throws EFieldRefused for the first field the edit changed that breaks its rule.
    void checkRules(DataSetState was) const;
    const RowCells *activeRow() const;
    void fieldsChanged();
    void setStructure(const std::vector<TFieldDef> &defs);
    void applyRows(std::vector<RowCells> &&rows, int changeCount);
    bool loadDataPacket(DataPacket &p, QString *error);
    bool rowLess(int a, int b) const;
    // The same field names, types and sizes in the same order; skipField
    // (not copied) needs only its name.
    bool sameFieldsAs(const TClientDataSet &src, int skipField = -1) const;
    // An auto-increment skipField of the rows from first on is numbered as
    // posting them one by one would number it.
    void numberSkipped(size_t first, int skipField);
    // After rows from first on were added in bulk: counters, index, view, cursor.
    void afterBulkRows(size_t first);
    bool passes(int phys) const;
    void rebuildOrder();
    void rebuildPass();
    void rebuildView();
    int viewPos(int phys) const; // -1 when not in view
    void setCursor(int pos, bool scrolledSignal = true);
    void finishMove();
    void compileIndex();
    void reorder(const QString &oldName, const QString &oldFields);
    void clearCaches();
    void notifyChanged();
    void notifyRow(int viewRow);
    void notifyScroll();
    int insertSorted(std::vector<int> &v, int phys) const;
    void removeSorted(std::vector<int> &v, int phys) const;

    std::vector<std::unique_ptr<TField>> m_fields;
    QHash<QString, int> m_fieldByName; // case-folded
    bool m_declared = false;
    quint64 m_structureId = 0;

    std::vector<RowCells> m_rows;    // natural order
    std::vector<quint64> m_serial;   // bookmark per row
    quint64 m_nextSerial = 1;
    std::vector<int> m_order;        // all rows in index order
    std::vector<char> m_pass;        // per row: passes the filter
    quint64 m_rowsVersion = 0;       // counts every change of the rows
    // The last pass of a filter expression, reused while the rows, the
    // fields and the filter text are as they were (a filter switched off and
    // on again, as each map drawing does).
    struct PassMemo
    {
        bool valid = false;
        QString text;
        quint64 structure = 0, rows = 0;
        std::vector<char> pass;
    } m_passMemo;
    std::vector<int> m_view;         // m_order without filtered-out rows
    int m_cur = 0;                   // position in m_view
    bool m_bof = true, m_eof = true;

    DataSetState m_state = DataSetState::Inactive;
    RowCells m_buffer;
    int m_editPhys = -1;             // row being edited
    int m_insertAt = -1;             // natural position of an inserted row (-1: at end)
    bool m_modified = false;
    quint64 m_editSerial = 0;
    qint64 m_autoIncNext = 1;

    std::vector<TIndexDef> m_indexes;
    QString m_indexName;
    QString m_indexFieldNames;
    std::vector<KeyPart> m_keys;

    QString m_filterText;
    QString m_filterError;
    bool m_filtered = false;
    std::shared_ptr<CompiledExpr> m_filterExpr;
    RecordFilter m_filterFunc;

    std::vector<TAggregate> m_aggregates;
    mutable std::vector<std::unique_ptr<LocateCache>> m_locateCaches;

    int m_tag = 0;
    bool m_rulesChecked = true;
    int m_changeCount = 0;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    bool m_pendingScroll = false;
};

} // namespace flotar
