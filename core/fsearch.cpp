/*
 * Builds the place search window and the rules for its two look-up fields. The constructor lays
 * the controls out under a tool strip, binds esearch and EsearchPos to their rules, then drops the
 * caption and sets the size. "najdi" checks the search text, asks FEarth1's Geocode and writes the
 * answer into EsearchPos. "pojdi na lokacijo" checks the hit through SearchHitRefusal, then the
 * search text, before handing both to FEarth1's GoToPosition. Every refusal reaches the user
 * through ShowMessage, and m_searching with the disabled button keeps one look-up at a time.
 */
#include "fsearch.h"

#include "appdir.h"
#include "chrome.h"
#include "fearth1.h"
#include "formutils.h"
#include "fflotar.h"
#include "fieldrules.h"
#include "mapgeocoder.h"
#include "numbers.h"
#include "ruleedit.h"
#include "toolstrip.h"
#include "utils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

namespace flotar {

TFsearch *Fsearch = nullptr;

namespace {

// The fields the map window writes: grey, for reading only.
void makeReadOnly(QLineEdit *edit)
{
    edit->setReadOnly(true);
    // Tab never stops here, but a click still focuses the field, so its text can be selected and
    // copied.
    edit->setFocusPolicy(Qt::ClickFocus);
    QPalette p = edit->palette();
    // Grey base and darker text set on the edit's own palette mark the field as one the user
    // cannot change.
    p.setColor(QPalette::Base, QColor(0xE4, 0xE4, 0xE4));
    p.setColor(QPalette::Text, QColor(0x40, 0x40, 0x40));
    edit->setPalette(p);
}

// The hit's two parts as the map reads them ("," as well as ";" between).
QStringList hitParts(const QString &text)
{
    QString t = text;
    // Both separators end up as ";", so "46.05, 14.51" and "46.05;14.51" split alike; a comma
    // inside a number separates as well.
    t.replace(QLatin1Char(','), QLatin1Char(';'));
    QStringList parts;
    SplitBySemicolon(t, parts);
    // Drops the space after the separator, so " 14.51" reaches parseFloat as "14.51".
    for (QString &part : parts)
        part = part.trimmed();
    return parts;
}

} // namespace

// Built once, on the first call; every caller shares the same rule object.
const FieldRule &SearchTextRule()
{
    // Asked of the map page and its geocoder (Unicode) and kept nowhere.
    static const FieldRule rule = FieldRule::text("ruleSearchText", QStringLiteral("kraj, naslov"), 200).anyCharacters();
    return rule;
}

const FieldRule &SearchHitRule()
{
    // Besides being non-empty, a hit must split into exactly two parts that both parse as numbers:
    // "46.05, 14.51" passes, while "46.05" (one part) and "a, 14" fail.
    static const FieldRule rule =
        FieldRule::text("ruleSearchHit", QStringLiteral("zadetek"), 100)
            .notEmpty()
            .onList([](const QString &text) {
                const QStringList parts = hitParts(text);
                bool okLat = false, okLon = false;
                // With any other part count neither number is parsed, so both flags stay false and
                // the list test fails.
                if (parts.size() == 2) {
                    parseFloat(parts[0], &okLat);
                    parseFloat(parts[1], &okLon);
                }
                return okLat && okLon;
            })
            .saying(RuleBreak::What::NotListed, "Fsearch", "noPosition",
                    QStringLiteral("Zadetek »<par>« ni pozicija: vpišite zemljepisno širino in dolžino, "
                                   "ločeni z vejico ali podpičjem (46.05, 14.51)."));
    return rule;
}

QString SearchHitRefusal(const QString &text)
{
    QString why = Refusal(SearchHitRule(), text);
    if (!why.isEmpty())
        return why;
    // Passing the rule above guarantees exactly two parts, so parts[0] and parts[1] are safe to
    // index here.
    const QStringList parts = hitParts(text);
    // The first refusal wins: longitude is only checked when latitude passes, so the user sees one
    // reason at a time.
    why = Refusal(rules::Latitude(), parts[0]);
    return why.isEmpty() ? Refusal(rules::Longitude(), parts[1]) : why;
}

TFsearch::TFsearch(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Fsearch"));
    setWindowTitle(QStringLiteral("lokacija in iskanje"));
    // The hook is looked up on every message, so a TFflotar::MessageHook set after this window was
    // built is still used.
    ShowMessage = [this](const QString &text) {
        if (TFflotar::MessageHook)
            TFflotar::MessageHook(text);
        else
            QMessageBox::information(this, QStringLiteral("Flotar"), text);
    };
    // Must come before loadLogo, since TopStrip only exists once the layout is built.
    buildLayout();
    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    // Applied after the controls exist; the 340×250 resize that follows then sets the final size,
    // replacing the height HideCaptionBar computed.
    HideCaptionBar(this);
    resize(340, 250);
}

void TFsearch::buildLayout()
{
    TopStrip = new TToolStrip(QStringLiteral("lokacija in iskanje"), this);
    // The strip's own hide button, renamed so the language table finds it under this window's
    // control name.
    BtnHideSearch = TopStrip->BtnHide;
    BtnHideSearch->setObjectName(QStringLiteral("BtnHideSearch"));
    QWidget *body = TopStrip->frameToolWindow();
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(8, 6, 8, 8);
    lay->setSpacing(4);

    // Each control gets the name the language table looks it up by.
    Label1 = MakeNamed<QLabel>("Label1", QStringLiteral("tranutna lokacija (opis)"), body);
    Eloc = MakeNamed<QLineEdit>("Eloc", body);
    Label2 = MakeNamed<QLabel>("Label2", QStringLiteral("pozicija"), body);
    Epos = MakeNamed<QLineEdit>("Epos", body);
    // Filled by the map window, never by the user.
    makeReadOnly(Eloc);
    makeReadOnly(Epos);
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Eloc), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(Epos)})
        lay->addWidget(w);

    GroupBox1 = MakeNamed<QGroupBox>("GroupBox1", QStringLiteral("iskanje lokacije"), body);
    auto *grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    Label3 = MakeNamed<QLabel>("Label3", QStringLiteral("kraj, naslov"), GroupBox1);
    esearch = MakeNamed<QLineEdit>("esearch", GroupBox1);
    btnSearch = MakeNamed<chrome::GlassButton>("btnSearch", QStringLiteral("najdi"), GroupBox1);
    Label4 = MakeNamed<QLabel>("Label4", QStringLiteral("zadetek"), GroupBox1);
    EsearchPos = MakeNamed<QLineEdit>("EsearchPos", GroupBox1);
    AdvGlassButton1 = MakeNamed<chrome::GlassButton>("AdvGlassButton1", QStringLiteral("pojdi na lokacijo"), GroupBox1);
    // These bindings are what the refusal checks in the two click handlers test the fields
    // against.
    BindRule(esearch, SearchTextRule());
    BindRule(EsearchPos, SearchHitRule());
    // Row 0 is a label across both columns, row 1 the search field and "najdi", row 2 a label, row
    // 3 the hit and "pojdi na lokacijo".
    grid->addWidget(Label3, 0, 0, 1, 2);
    grid->addWidget(esearch, 1, 0);
    grid->addWidget(btnSearch, 1, 1);
    grid->addWidget(Label4, 2, 0, 1, 2);
    grid->addWidget(EsearchPos, 3, 0);
    grid->addWidget(AdvGlassButton1, 3, 1);
    // Only the edit column stretches, so the buttons keep their natural width.
    grid->setColumnStretch(0, 1);
    lay->addWidget(GroupBox1);
    // Keeps the controls packed at the top when the window is taller than they need.
    lay->addStretch();

    connect(btnSearch, &QAbstractButton::clicked, this, &TFsearch::btnSearchClick);
    connect(AdvGlassButton1, &QAbstractButton::clicked, this, &TFsearch::AdvGlassButton1Click);
}

void TFsearch::btnSearchClick()
{
    // Geocode processes events, so a call reaching here while a look-up runs must not start a
    // second one.
    if (m_searching)
        return;
    // A refused text is never sent to the geocoder: its field is shown and the reason told.
    if (const QString why = EditorRefusal(esearch); !why.isEmpty()) {
        ShowEditor(esearch);
        ShowMessage(why);
        return;
    }
    m_searching = true;
    btnSearch->setEnabled(false);
    // The window can be deleted while Geocode processes events; after that no member may be
    // touched.
    QPointer<TFsearch> self(this);
    // Without a map window the answer is empty, and it still passes through answerPosition into
    // EsearchPos.
    const QString answer = FEarth1 ? FEarth1->Geocode(esearch->text()) : QString();
    if (!self)
        return;
    m_searching = false;
    btnSearch->setEnabled(true);
    EsearchPos->setText(answerPosition(answer));
}

void TFsearch::AdvGlassButton1Click()
{
    // The map takes the searched text and its description only when it goes
    // there: a hit that is no position leaves the marked position, and its
    // description, as they were.
    QString why = SearchHitRefusal(EsearchPos->text());
    // The hit is checked first, so when both fields are refused it is the hit's field that is
    // shown.
    QLineEdit *refused = EsearchPos;
    if (why.isEmpty()) {
        why = EditorRefusal(esearch);
        refused = esearch;
    }
    if (!why.isEmpty()) {
        ShowEditor(refused);
        ShowMessage(why);
        return;
    }
    // Once both checks pass, the hit and its description are sent to the map in one call; with no
    // map window nothing happens.
    if (FEarth1)
        FEarth1->GoToPosition(EsearchPos->text(), esearch->text());
}

} // namespace flotar
