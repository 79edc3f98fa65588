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

#include <QByteArray>
#include <QString>

namespace flotar {

// Declares the fields of the layer list: ID I, cas DT, ime S20, prikaz I16, tip I.
// The ID names the layer's positions file: it may not be empty.
void DeclareLayerFields(TClientDataSet &ds);
// Declares the fields of a positions file: wx F (latitude), wy F (longitude),
// dist F, descr1..descr3 S200, gkx I, gky I, address S200, post S20, city S100.
void DeclarePointFields(TClientDataSet &ds);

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
// so that no description can shift the fields after it.
QString CsvValue(const QString &text);
// The CSV of a layer's positions (Windows-1250, lines ending in CR LF): the
// header line, then one line of 17 fields per row of points, in view order.
QByteArray LayerCsv(const QString &prtId, const QString &layerId, const QString &layerName,
                    const TClientDataSet &points);

} // namespace flotar
