#pragma once
// Place search window "lokacija in iskanje": a small stay-on-top tool window.
// Its upper part shows the place and position of the last point the user
// double-clicked on the map (the map window writes Eloc and Epos); below, a
// place, an address or a typed position is looked up through the map page's
// geocoder ("najdi") and the map goes to the hit ("pojdi na lokacijo"),
// marking it with the red searched position.
//
// Created hidden at start-up; the map window shows it. Main thread only. The
// look-up waits inside TFEarth1::Geocode, which processes events: the button
// stays disabled meanwhile, so a second press cannot start a look-up inside
// the first.
#include "fieldrule.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace flotar {

namespace chrome {
class CloseButton;
class GlassButton;
} // namespace chrome

class TToolStrip;

// What the look-up's fields hold: the place or address asked of the map page
// (any characters, one line) and the hit, a position "LAT, LON" or "LAT;LON"
// on the globe.
const FieldRule &SearchTextRule();
const FieldRule &SearchHitRule();
// Why the text is no hit the map can go to (the hit's rule, then its
// latitude and longitude, each whole); empty when it is one.
QString SearchHitRefusal(const QString &text);

class TFsearch : public QWidget
{
    Q_OBJECT
public:
    explicit TFsearch(QWidget *parent = nullptr);

    // A plain message box (tests replace it).
    std::function<void(const QString &text)> ShowMessage;

    // "najdi": the map page's answer for esearch's text, as a position text,
    // into EsearchPos; empty when nothing was found or no answer came. A
    // text its rule refuses is not asked about.
    void btnSearchClick();
    // "pojdi na lokacijo": the map fixes itself on EsearchPos and marks it,
    // described by esearch's text; a hit that is no position moves nothing
    // and is refused with the reason, its field keeping what was typed.
    void AdvGlassButton1Click();

    // ---- controls ----------------------------------------------------------
    TToolStrip *TopStrip = nullptr;
    chrome::CloseButton *BtnHideSearch = nullptr; // the strip's hide button
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    // Place and position of the last double click on the map: grey, read-only.
    QLineEdit *Eloc = nullptr, *Epos = nullptr;
    QGroupBox *GroupBox1 = nullptr; // "iskanje lokacije"
    QLabel *Label3 = nullptr, *Label4 = nullptr;
    QLineEdit *esearch = nullptr;    // "kraj, naslov"
    QLineEdit *EsearchPos = nullptr; // "zadetek": the hit, also typed
    chrome::GlassButton *btnSearch = nullptr;       // "najdi"
    chrome::GlassButton *AdvGlassButton1 = nullptr; // "pojdi na lokacijo"

private:
    void buildLayout();
    bool m_searching = false;
};

extern TFsearch *Fsearch;

} // namespace flotar
