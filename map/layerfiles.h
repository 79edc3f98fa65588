#pragma once
// The files of the local point layers in the program folder, and the
// structure of the datasets they hold:
//   "layers.cds"        the layer list (LayerFields)
//   "layers/<ID>.lay"   the positions of one layer (PointFields)
//   "layers/<ime>.ini"  the display style of the layer named ime
//   "<prtID>_lay.csv"   one layer's positions for the service's point import
// The layer window, the map drawing, the demo generator and the tests share
// them. No widgets here.
#include "clientdataset.h"
#include "fieldrule.h"

#include <QByteArray>
#include <QString>

namespace flotar {

// What the fields of the layer files hold (the files are Windows-1250). A
// position's texts also go into the ";"-separated CSV for the service, one
// line each; a layer's name is its style file's name and part of that CSV's
// header.
namespace layerrules {
// The ID names "layers/<ID>.lay": a whole number 1..2147483647, never empty.
const FieldRule &Id();
const FieldRule &Time();      // cas: 01.01.1900..31.12.2099
const FieldRule &Name();      // ime: 20 characters, none a file name or the CSV cannot carry
const FieldRule &Shown();     // prikaz: 0 or 1
const FieldRule &Kind();      // tip: 0 or 1
const FieldRule &Radius();    // dist: 0..100000 grid metres
const FieldRule &Descr(int n); // descr1..descr3: 200 characters
const FieldRule &Address();   // 200
const FieldRule &Post();      // 20
const FieldRule &City();      // 100
} // namespace layerrules

// Declares the fields of the layer list: ID I, cas DT, ime S20, prikaz I16, tip I,
// each with its rule (the list's post holds them).
void DeclareLayerFields(TClientDataSet &ds);
// Declares the fields of a positions file: wx F (latitude), wy F (longitude),
// dist F, descr1..descr3 S200, gkx I, gky I, address S200, post S20, city S100,
// each the user types with its rule. gkx and gky follow wx and wy.
void DeclarePointFields(TClientDataSet &ds);

// A position pasted from the clipboard, "LAT;LON" as the map's context menu
// writes it: each part whole, as typed. A text without ";" is no position and
// is passed over (found false, no refusal); one whose parts do not fit a
// latitude and a longitude is refused with the reason.
struct PastedPosition
{
    bool found = false;
    QString lat, lon;
    QString refusal;
};
PastedPosition ReadPastedPosition(const QString &clipboard);

QString LayerListFile();
// The rows of the layer list whose ID reads id, the row at view index
// skipRow (-1: none) left out. Each ID names one positions file, so a
// second row of the same ID would share (and its delete empty) the file.
int LayerIdRows(const TClientDataSet &layers, const QString &id, int skipRow = -1);
// The positions file of a layer id; empty for an empty id (no file).
QString LayerPointsFile(const QString &id);
// The style file of a layer name. A name that could name a file outside the
// folder "layers" ("/" or "\" in it, ".", "..") or none at all (empty) gives
// an empty path and the reason.
QString LayerStyleFile(const QString &name, QString *reason = nullptr);
QString LayerCsvFile(const QString &prtId);

// gkx and gky of the record being edited from its wx and wy (0 and 0 when
// they make no grid position).
void SetGridFromLatLon(TClientDataSet &points);

// A value as the CSV carries it: ";" becomes "," and every CR or LF a blank,
// so that no description can shift the fields after it. The fields' rules
// keep both out of what is typed now; a file an older program wrote may
// still hold them.
QString CsvValue(const QString &text);
// The CSV of a layer's positions (Windows-1250, lines ending in CR LF): the
// header line, then one line of 17 fields per row of points, in view order.
QByteArray LayerCsv(const QString &prtId, const QString &layerId, const QString &layerName,
                    const TClientDataSet &points);

} // namespace flotar
