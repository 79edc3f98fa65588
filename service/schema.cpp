/*
 * Defines the service's tables from compact column strings, parses declared column types into a
 * kind with a width and a scale, and builds the SQL that creates the tables. The Schema singleton
 * is filled once from def() items, and table, columnType and isDateTime look names up
 * case-insensitively in that list. createStatements turns each table into a CREATE TABLE and one
 * CREATE INDEX per index entry. It also adds an AFTER INSERT and an AFTER UPDATE trigger, whose
 * WHEN test comes from parseColumnType of every column and whose body passes those columns through
 * flotar_conv.
 */
#include "schema.h"

#include <QRegularExpression>

namespace flotar::service {

namespace {

// name, declared type pairs, compact: "name type" items separated by ";".
TableDef def(const char *name, const char *columns, QStringList indexes = {})
{
    TableDef t;
    t.name = QString::fromLatin1(name);
    const QStringList items = QString::fromLatin1(columns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const QString s = item.trimmed();
        // The item is split at its first space, so everything after the name stays in the type:
        // "idnaprava varchar(30) primary key" gives name "idnaprava" and type "varchar(30) primary
        // key". An item with no space gives -1 here, and Qt's left(-1) and mid(0) then make both
        // name and type the whole item.
        const int sp = s.indexOf(QLatin1Char(' '));
        t.columns.append({s.left(sp), s.mid(sp + 1).trimmed()});
    }
    // Each index entry is one comma-separated column list, used as written both in CREATE INDEX
    // and in the index name.
    t.indexes = std::move(indexes);
    return t;
}

} // namespace

ColumnType parseColumnType(const QString &declared)
{
    // Anchored only at the start: a base word, any further words, then an optional "(p)" or
    // "(p,s)". Text after that is ignored, so "varchar(30) primary key" parses as varchar with
    // width 30 and "integer primary key autoincrement" as integer. Being a function-local static,
    // the expression is compiled once.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([a-z]+)(?:\\s+[a-z]+)*\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"),
        QRegularExpression::CaseInsensitiveOption);
    ColumnType t;
    const auto m = re.match(declared);
    // An empty or otherwise unmatched declaration returns the defaults: kind Text, width 0 and
    // valid false.
    if (!m.hasMatch())
        return t;
    const QString base = m.captured(1).toLower();
    t.valid = true;
    // A group that did not take part captures an empty string, which toInt turns into 0:
    // "decimal(15,2)" gives width 15 and scale 2, "int" gives 0 and 0.
    t.width = m.captured(2).toInt();
    t.scale = m.captured(3).toInt();
    if (base == QLatin1String("varchar") || base == QLatin1String("nvarchar") || base == QLatin1String("char")
        || base == QLatin1String("nchar") || base == QLatin1String("text")) {
        t.kind = ColumnKind::Text;
        // Without a width, char, varchar, nchar and nvarchar (all ending in "char") get 1 and text
        // gets 4000; createStatements puts this width into the length test of its triggers.
        if (t.width <= 0)
            t.width = base.endsWith(QLatin1String("char")) ? 1 : 4000;
    } else if (base == QLatin1String("int") || base == QLatin1String("integer") || base == QLatin1String("smallint")
               || base == QLatin1String("tinyint") || base == QLatin1String("bit")) {
        t.kind = ColumnKind::Integer;
    } else if (base == QLatin1String("bigint")) {
        t.kind = ColumnKind::BigInt;
    } else if (base == QLatin1String("float") || base == QLatin1String("real") || base == QLatin1String("double")) {
        t.kind = ColumnKind::Float;
    } else if (base == QLatin1String("decimal") || base == QLatin1String("numeric")) {
        t.kind = ColumnKind::Decimal;
        // A decimal or numeric declared without precision is given 18.
        if (t.width <= 0)
            t.width = 18;
    } else if (base == QLatin1String("datetime") || base == QLatin1String("date")
               || base == QLatin1String("smalldatetime")) {
        t.kind = ColumnKind::DateTime;
    } else {
        // An unknown base word leaves kind at its Text default with valid false, so a caller that
        // looks only at kind sees it as text.
        t.valid = false;
    }
    return t;
}

const Schema &Schema::instance()
{
    // Function-local static: built on the first call, with initialisation the language makes
    // thread-safe, and kept until the program ends, so pointers returned by table() stay valid.
    static const Schema s;
    return s;
}

Schema::Schema()
{
    // Each def() takes the table name, its "name type" items separated by ";" and its secondary
    // indexes; a declared type may carry "primary key" and "autoincrement", which createStatements
    // copies into the table definition unchanged.
    m_tables = {
        def("naprave",
            "idnaprava varchar(30) primary key;datvpisa datetime;datpodatka datetime;usr varchar(20);"
            "kodanar varchar(30);opis varchar(30);Cas datetime;dv decimal(15,2);krajds decimal(15,2);"
            "kraj1 varchar(100);kraj2 varchar(100);krajst varchar(20);fakt1 varchar(50);wx float;wy float;"
            "z decimal(10,5);gkx int;gky int;tipnaprave varchar(50);telefonska varchar(50);ulcount int;"
            "krhscount int;kodanar1 varchar(30);kodanar2 varchar(30);kodanar3 varchar(30);kodanar4 varchar(30);"
            "kodanar5 varchar(30);iizhod2 int;iizhod1 int;ciizhod1 int;ciizhod2 int;izhod2 int;izhod1 int;"
            "cizhod int;msg int;operatorcode varchar(20);recID int;antype int;an float;ank float;anu varchar(20);"
            "an1 float;ank1 float;anu1 varchar(20);an2 float;ank2 float;anu2 varchar(20);izhod3 int;izhod4 int;"
            "login datetime;params varchar(600);smsparams varchar(600);sms int;modestr varchar(20);"
            "posttype varchar(500);opomba varchar(100);driverID varchar(30);driverName varchar(30);"
            "reportTime varchar(20);currentDS int;currentDriveDT varchar(15);currentStopDT varchar(15);"
            "currentStart varchar(20);vehicleCounter int;stopduration int;swevents int;firstmove int;"
            "FirstMoveDate datetime;serper int;serdist int;serdat datetime;sercounter int;repdays int;"
            "repdist int;repemail varchar(50)",
            {QStringLiteral("kodanar")}),
        def("loggps",
            "id integer primary key autoincrement;uporabnik varchar(20);cas datetime;y decimal(32,10);"
            "x decimal(32,10);tekst varchar(100);dat_sp datetime;ds decimal(18,2);dv decimal(18,2);"
            "da decimal(18,0);xm decimal(18,0);ym decimal(18,0);status int;dt decimal(10,2);pststa int;"
            "pstdt decimal(18,0);kraj1 varchar(100);kraj2 varchar(100);krajst varchar(10);pstkonec decimal(18,0);"
            "krajds decimal(18,0);stsat int;fakt1 decimal(18,0);fakt2 decimal(18,0);izhod3 int;z decimal(10,5);"
            "krnekaj int;gkx int;gky int;krhscount int;ulcount int;izhod1 int;izhod2 int;kodanar varchar(30);"
            "lok int;pst int;iizhod1 int;iizhod2 int;operatorcode varchar(20);anal1 int;anal2 int;povp int;"
            "driverID varchar(30);driverName varchar(30);fuelCons varchar(30);accPedal float;dashDisplay float;"
            "engineSpeed float;vehicleWeight float;enginehours float;serviceDist float;tcSpeed float;"
            "ftstri char(1);tcPer char(1);tcHa char(1);tcEv char(1);tc2Card char(1);tc2Sta char(1);"
            "tcOver char(1);tc1Card char(1);tc1Sta char(1);tcm char(1);tc2 char(1);tc1 char(1);alfa float;"
            "ioTxt varchar(50);totalDistance float;temp float",
            {QStringLiteral("uporabnik,cas"), QStringLiteral("cas")}),
        def("logpst",
            "id integer primary key autoincrement;tip int;cas datetime;lokacija varchar(100);"
            "hitrost decimal(15,2);trajanje int;trajanjes varchar(30);razdalja int;tipopis varchar(20);"
            "datum datetime;uporabnik varchar(20);pstis int;ptrajanje int;ptrajanjes varchar(30);gkx int;gky int;"
            "wx float;wy float;x float;y float;driverID varchar(20);driverName varchar(30);driverDescr varchar(30);"
            "maxhitrost float;desc3 varchar(80)",
            {QStringLiteral("uporabnik,datum")}),
        def("statusr",
            "id integer primary key autoincrement;datum datetime;uporabnik varchar(20);casmax datetime;"
            "mincas datetime;povphitrost int;maxhitrost int;skupaj int;upopis varchar(50);idsql int;cas datetime;"
            "casv decimal(15,2);casp decimal(15,2);teden int;wd int;wn int;wdss varchar(20);wnss varchar(20);"
            "wsss varchar(20);pot1 float;pot2 float;pot3 float;poraba float;pot1r int;porabalit float;"
            "pot3min bigint;pot3x bigint;porabax float;porabamin float",
            {QStringLiteral("uporabnik,datum")}),
        def("statusrp",
            "id1 integer primary key autoincrement;id int;ura int;dt int;ds int;dv int;st int;dvmax int;"
            "mincas datetime;maxcas datetime",
            {QStringLiteral("id")}),
        def("web",
            "id integer primary key autoincrement;opis varchar(100);naslov varchar(100);posta varchar(100);"
            "un varchar(20);pw varchar(20);kodanar varchar(20);naprave varchar(200);datumsp datetime;"
            "datumvp datetime;Ip varchar(100);t char(1);email varchar(100);filters varchar(2000);cas varchar(20);"
            "status int;msg varchar(200);goupDrivers varchar(50);prtID int"),
        def("driverList",
            "id integer primary key autoincrement;driverID varchar(30);driverDescr varchar(30);emso varchar(20);"
            "uporabnik varchar(20);groupId int;timeinput datetime"),
        def("partner",
            "id integer primary key autoincrement;opis varchar(100);smsUN varchar(20);smsPW varchar(20);"
            "bulkState varchar(30);bulkTime varchar(20)"),
        def("voziladat",
            "id integer primary key autoincrement;tip int;uporabnik varchar(20);datum datetime;stevec int;"
            "gorivo float;timest datetime",
            {QStringLiteral("uporabnik,tip")}),
        def("poih",
            "id integer primary key autoincrement;prtID int;groupID int;Description varchar(30);reportAct int;"
            "replaceAddress int"),
        def("poi",
            "id integer primary key autoincrement;prtID int;groupID int;barcode varchar(30);gkx int;gky int;"
            "posta_n varchar(100);posta varchar(100);naslov varchar(200);kraj varchar(200);wx float;wy float;"
            "dist float;opis1 varchar(50);par1 varchar(50);par2 varchar(50);par3 varchar(50);prtKey varchar(20)"),
        def("msgin",
            "id integer primary key autoincrement;msgdevice varchar(20);msguser varchar(20);msgtime datetime;"
            "msgid int;msgtype varchar(10);msgcontent varchar(200);loctime datetime;kodanar varchar(30);"
            "opis varchar(30);cas datetime;dv decimal(15,2);krajds decimal(15,2);kraj1 varchar(40);"
            "kraj2 varchar(40);krajst varchar(20);wx decimal(10,5);wy decimal(10,5);z decimal(10,5);gkx int;"
            "gky int;status int;stsat int;fakt1 decimal(18,0);fakt2 decimal(18,0);izhod3 int;lok int;"
            "dat_sp datetime;readsta int;arhsta int"),
        def("msgout",
            "id integer primary key autoincrement;msgdevice varchar(20);msguser varchar(20);msgtime datetime;"
            "msgid int;msgtype varchar(10);msgcontent varchar(200);lok int;dat_sp datetime;status int;gd int;"
            "gdprefix varchar(20);gdrecieved datetime;gduserrecieved datetime;arhsta int"),
        def("ioevents",
            "id integer primary key autoincrement;cas datetime;uporabnik varchar(20);uporabnikopis varchar(100);"
            "eventio int;msgtype varchar(8);kraj1 varchar(100);kraj2 varchar(100);wx float;wy float;"
            "barcode varchar(30);msgcontent varchar(200)",
            {QStringLiteral("uporabnik,cas")}),
        def("pst2",
            "id integer primary key autoincrement;uporabnik varchar(20);datum datetime;start datetime;"
            "konec datetime;dv float;tip int",
            {QStringLiteral("uporabnik,datum")}),
        def("in1",
            "id integer primary key autoincrement;uporabnik varchar(20);datum datetime;start datetime;"
            "konec datetime;tip int;dv float;ds float;lokacija varchar(120)",
            {QStringLiteral("uporabnik,datum")}),
        def("in2",
            "id integer primary key autoincrement;uporabnik varchar(20);datum datetime;start datetime;"
            "konec datetime;tip int;dv float;ds float;lokacija varchar(120)",
            {QStringLiteral("uporabnik,datum")}),
    };
}

const TableDef *Schema::table(const QString &name) const
{
    // Linear scan in declaration order; the returned pointer refers into m_tables of the
    // singleton.
    for (const TableDef &t : m_tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString Schema::columnType(const QString &tableName, const QString &column) const
{
    // Returns the declared type as written, with suffixes such as "primary key", and an empty
    // string for an unknown table or an unknown column.
    if (const TableDef *t = table(tableName))
        for (const ColumnDef &c : t->columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c.type;
    return QString();
}

bool Schema::isDateTime(const QString &tableName, const QString &column) const
{
    const QString type = columnType(tableName, column);
    // For "loggps" and "cas" the declared type is "datetime", which parses to DateTime; an unknown
    // pair returns false without being parsed.
    return !type.isEmpty() && parseColumnType(type).kind == ColumnKind::DateTime;
}

QStringList Schema::createStatements() const
{
    QStringList out;
    for (const TableDef &t : m_tables) {
        QStringList cols;
        QStringList convs;   // col = flotar_conv(col, ...)
        QStringList whens;   // values that need converting or checking
        for (const ColumnDef &c : t.columns) {
            // The column definition is copied as declared, so SQLite receives types such as
            // varchar(30) and decimal(15,2) as written.
            cols << c.name + QLatin1Char(' ') + c.type;
            const ColumnType ct = parseColumnType(c.type);
            // Non-text primary keys, such as "id integer primary key autoincrement", get neither a
            // test nor a conversion; a text primary key such as idnaprava still gets both.
            if (c.type.contains(QLatin1String("primary key"), Qt::CaseInsensitive) && ct.kind != ColumnKind::Text)
                continue;
            const QString q = QLatin1Char('"') + c.name + QLatin1Char('"');
            if (ct.kind == ColumnKind::Text) {
                // A text column fires the trigger only when its value is longer than the parsed
                // width: for kraj1 varchar(100) the test is length(NEW."kraj1")>100, and the
                // conversion passes 'text', the width 100 and the column name.
                whens << QStringLiteral("length(NEW.%1)>%2").arg(q).arg(ct.width);
                convs << QStringLiteral("%1=flotar_conv(%1,'text',%2,'%3')").arg(q).arg(ct.width).arg(c.name);
            } else {
                // Decimal is converted as "float"; Integer and BigInt both use "int".
                const char *kind = ct.kind == ColumnKind::DateTime ? "datetime"
                                   : (ct.kind == ColumnKind::Integer || ct.kind == ColumnKind::BigInt) ? "int"
                                                                                                       : "float";
                // A non-text column fires only when its value has SQLite type text: datvpisa gives
                // typeof(NEW."datvpisa")='text' and
                // "datvpisa"=flotar_conv("datvpisa",'datetime',0,'datvpisa').
                whens << QStringLiteral("typeof(NEW.%1)='text'").arg(q);
                convs << QStringLiteral("%1=flotar_conv(%1,'%2',0,'%3')").arg(q, QLatin1String(kind), c.name);
            }
        }
        // IF NOT EXISTS lets these statements run against a database that already has the objects;
        // an existing table, index or trigger of the same name is left as it is.
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)").arg(t.name, cols.join(QLatin1String(", ")));
        for (const QString &ix : t.indexes) {
            // The column list goes into the name with commas turned into underscores: index
            // "uporabnik,cas" on loggps becomes ix_loggps_uporabnik_cas.
            QString name = t.name + QLatin1Char('_') + ix;
            name.replace(QLatin1Char(','), QLatin1Char('_'));
            out << QStringLiteral("CREATE INDEX IF NOT EXISTS \"ix_%1\" ON \"%2\" (%3)").arg(name, t.name, ix);
        }
        // Values arrive as text in the client's dialect ('05.03.2024', '' for a
        // number, a too long text); the triggers convert them in place or
        // abort the statement with an error, as the real server would.
        const QString when = whens.join(QLatin1String(" OR "));
        // The body passes every listed column of the new row through flotar_conv, not only the one
        // whose test fired, and finds that row by its rowid.
        const QString body = QStringLiteral("UPDATE \"%1\" SET %2 WHERE rowid=NEW.rowid;")
                                 .arg(t.name, convs.join(QLatin1Char(',')));
        // Two triggers per table share the same WHEN test and body. They are named as in
        // conv_loggps_insert and conv_loggps_update, so both inserted and updated rows are
        // checked.
        for (const char *ev : {"INSERT", "UPDATE"}) {
            out << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"conv_%1_%2\" AFTER %3 ON \"%1\" FOR EACH ROW WHEN %4 "
                                  "BEGIN %5 END")
                       .arg(t.name, QString::fromLatin1(ev).toLower(), QLatin1String(ev), when, body);
        }
    }
    return out;
}

} // namespace flotar::service
