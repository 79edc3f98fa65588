/*
 * The new-message window. Each time it is shown, its device box is refilled from the main window's
 * device list. Picking a device puts the device's id in the device field and its description in
 * the text. The text shows a count of characters left, and location fields appear only while the
 * location box is checked. On send, the fields are checked in order and the coordinates become a
 * prefix. The message is then handed to the messages window as an "ADD" write, queued there, and
 * this window hides.
 */
#include "fsporocilo.h"

#include "appdir.h"
#include "appflags.h"
#include "chrome.h"
#include "fflotar.h"
#include "fieldrules.h"
#include "formutils.h"
#include "fsporocila.h"
#include "gdprefix.h"
#include "ruleedit.h"
#include "toolstrip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextCursor>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace flotar {

TFSporocilo *FSporocilo = nullptr;

TFSporocilo::TFSporocilo(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FSporocilo"));
    setWindowTitle(QStringLiteral("sporočilo"));
    resize(430, 360);
    // The default message is a plain information box; the field can be replaced like the messages
    // window's seams.
    ShowMessage = [this](const QString &text) { QMessageBox::information(this, QStringLiteral("Flotar"), text); };

    TopStrip = new TToolStrip(QStringLiteral("novo sporočilo"), this);
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::hide);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("Body"));
    auto *root = new QVBoxLayout(this);
    // The top margin leaves the band of the tool strip free; the strip is not in the layout but
    // placed over that band by resizeEvent.
    root->setContentsMargins(0, TToolStrip::kHeight, 0, 0);
    root->addWidget(body);
    auto *g = new QGridLayout(body);
    g->setContentsMargins(10, 8, 10, 10);
    g->setVerticalSpacing(5);

    auto label = [body](const QString &text, const char *name) {
        auto *l = new QLabel(text, body);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    rrr = new QComboBox(body);
    rrr->setObjectName(QStringLiteral("rrr"));
    EMsgDevice = new QLineEdit(body);
    EMsgDevice->setObjectName(QStringLiteral("EMsgDevice"));
    emsgcontent = new LimitedTextEdit(kMaxLength, body);
    emsgcontent->setObjectName(QStringLiteral("emsgcontent"));
    Lznakov = label(QString(), "Lznakov");
    clok = new QCheckBox(QStringLiteral("dodaj lokacijo"), body);
    clok->setObjectName(QStringLiteral("clok"));
    elng = new QLineEdit(QStringLiteral("45.9866"), body);
    elng->setObjectName(QStringLiteral("elng"));
    elat = new QLineEdit(QStringLiteral("14.5746"), body);
    elat->setObjectName(QStringLiteral("elat"));
    Llatitude = label(QStringLiteral("Latitude"), "Llatitude");
    Llongitude = label(QStringLiteral("Longitude"), "Llongitude");
    AdvGlassButton1 = new chrome::GlassButton(QStringLiteral("pošlji"), body);
    AdvGlassButton1->setObjectName(QStringLiteral("AdvGlassButton1"));
    BtnCancel = new chrome::GlassButton(QStringLiteral("prekliči"), body);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

    g->addWidget(label(QStringLiteral("Izbor naprave"), "Lrrr"), 0, 0);
    g->addWidget(rrr, 0, 1, 1, 3);
    g->addWidget(EMsgDevice, 1, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Besedilo sporočila"), "Lcontent"), 2, 0, 1, 2);
    g->addWidget(Lznakov, 2, 2, 1, 2, Qt::AlignRight);
    g->addWidget(emsgcontent, 3, 0, 1, 4);
    g->addWidget(clok, 4, 0, 1, 4);
    g->addWidget(Llatitude, 5, 0);
    g->addWidget(elng, 5, 1);
    g->addWidget(Llongitude, 5, 2);
    g->addWidget(elat, 5, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AdvGlassButton1);
    buttons->addWidget(BtnCancel);
    g->addLayout(buttons, 6, 0, 1, 4);
    g->setRowStretch(3, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // elng sits beside the "Latitude" label and takes the latitude rule; elat, beside "Longitude",
    // takes the longitude rule.
    BindRule(EMsgDevice, MessageDeviceRule());
    BindRule(emsgcontent, MessageTextRule());
    BindRule(elng, rules::Latitude());
    BindRule(elat, rules::Longitude());

    connect(rrr, &QComboBox::activated, this, [this](int) { rrrCloseUp(); });
    connect(emsgcontent, &QPlainTextEdit::textChanged, this, &TFSporocilo::emsgcontentChange);
    connect(clok, &QCheckBox::clicked, this, &TFSporocilo::rgClick);
    connect(AdvGlassButton1, &QAbstractButton::clicked, this, &TFSporocilo::AdvGlassButton1Click);
    connect(BtnCancel, &QAbstractButton::clicked, this, &QWidget::hide);

    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
    // The location box starts unchecked, so this hides the four location widgets until it is
    // checked.
    rgClick();
}

void TFSporocilo::FillDevices()
{
    // The chosen id is kept across the refill; if that device is no longer listed, findData gives
    // -1 and nothing is selected.
    const QString keep = rrr->currentData().toString();
    rrr->clear();
    if (!Fflotar)
        return;
    const TClientDataSet *ds = Fflotar->Cnaprave;
    const int id = ds->FieldIndex(QStringLiteral("idnaprava"));
    const int opis = ds->FieldIndex(QStringLiteral("opis"));
    for (int row = 0; row < ds->RecordCount(); ++row)
        rrr->addItem(ds->TextAt(row, id) + QLatin1Char(';') + ds->TextAt(row, opis), ds->TextAt(row, id));
    rrr->setCurrentIndex(keep.isEmpty() ? -1 : rrr->findData(keep));
}

void TFSporocilo::rrrCloseUp()
{
    // With nothing selected (index -1) or no main window, the fields keep what they have.
    if (!Fflotar || rrr->currentIndex() < 0)
        return;
    // Read from the device list without moving its cursor: the main window
    // shows the device under it.
    const TClientDataSet *ds = Fflotar->Cnaprave;
    const QString id = rrr->currentData().toString();
    const int idField = ds->FieldIndex(QStringLiteral("idnaprava"));
    // A linear search by id; a device missing from the list since the refill leaves both fields
    // unchanged.
    for (int row = 0; row < ds->RecordCount(); ++row) {
        if (ds->TextAt(row, idField) != id)
            continue;
        EMsgDevice->setText(id);
        ReplaceText(ds->TextAt(row, ds->FieldIndex(QStringLiteral("opis"))));
        return;
    }
}

void TFSporocilo::ReplaceText(const QString &text)
{
    // One step of the text's own history, so that undo brings back what the
    // user had typed.
    QTextCursor c(emsgcontent->document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    // An empty description clears the text, since there is nothing to insert over the selection.
    if (text.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(text);
    c.endEditBlock();
    // The cursor is left after the new text.
    emsgcontent->setTextCursor(c);
}

void TFSporocilo::emsgcontentChange()
{
    const int length = int(emsgcontent->toPlainText().size());
    // The first number is what is left, not what is used: with 12 characters typed it shows
    // kMaxLength − 12 of kMaxLength.
    Lznakov->setText(QStringLiteral("Znakov: (%1/%2)").arg(kMaxLength - length).arg(kMaxLength));
}

void TFSporocilo::rgClick()
{
    const bool on = clok->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(elng), static_cast<QWidget *>(elat),
                       static_cast<QWidget *>(Llatitude), static_cast<QWidget *>(Llongitude)})
        w->setVisible(on);
}

void TFSporocilo::AdvGlassButton1Click()
{
    // The first field that cannot go as it is: said, given the keyboard,
    // nothing sent; every field keeps what was typed.
    auto refused = [this](QWidget *editor) {
        const QString why = EditorRefusal(editor);
        if (why.isEmpty())
            return false;
        ShowMessage(why);
        // An empty device field gets no keyboard: the device is chosen in the box, so that box
        // takes the focus instead.
        if (editor == EMsgDevice && EMsgDevice->text().isEmpty())
            rrr->setFocus();
        else
            ShowEditor(editor);
        return true;
    };
    // Device first, then text; the first refusal stops the send, so at most one message is shown.
    if (refused(EMsgDevice) || refused(emsgcontent))
        return;
    // Cleared first so a message without a location goes with an empty prefix, not the one from an
    // earlier send.
    GdPrefix.clear();
    if (clok->isChecked()) {
        // An empty coordinate field only takes the focus, with no message; the field under
        // "Longitude" is checked first.
        if (elat->text().isEmpty()) {
            elat->setFocus();
            return;
        }
        if (elng->text().isEmpty()) {
            elng->setFocus();
            return;
        }
        if (refused(elng) || refused(elat))
            return;
        long double latitude = 0, longitude = 0;
        // The field under "Latitude" fills latitude and the other longitude; text the rules pass
        // but that still does not parse is refused as not a number.
        for (auto [edit, value] : {std::pair{elng, &latitude}, std::pair{elat, &longitude}}) {
            if (!ParseCoordinate(edit->text(), *value)) {
                ShowMessage(RefusalText(*BoundRule(edit), {RuleBreak::What::NotNumber, edit->text().trimmed()}));
                ShowEditor(edit);
                return;
            }
        }
        GdPrefix = ::flotar::GdPrefix(latitude, longitude);
    }
    try {
        if (!Fsporocila)
            throw std::runtime_error("the messages window is not there");
        // All inputs are set on the messages window before StartWriter, which takes them as values
        // when it queues the write.
        Fsporocila->WriteMode = QStringLiteral("ADD");
        Fsporocila->AddDevice = EMsgDevice->text();
        Fsporocila->AddText = emsgcontent->toPlainText();
        Fsporocila->AddPosition = clok->isChecked();
        Fsporocila->AddPrefix = GdPrefix;
        Fsporocila->StartWriter();
    } catch (const EFieldRefused &e) {
        // The list of devices changed under the window: it stays open.
        ShowMessage(e.message());
        return;
    } catch (const std::exception &e) {
        // Any other failure, including a missing messages window, is shown and the window still
        // hides below, so the typed text is not kept open for another try.
        ShowMessage(QStringLiteral("Napaka pri pošiljanju sporočila: ") + QString::fromUtf8(e.what()));
    }
    hide();
}

void TFSporocilo::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Each activation re-applies the location box to the location widgets; losing activation only
    // sets SkipActivate.
    if (isActiveWindow())
        rgClick();
    else
        SkipActivate = true;
}

void TFSporocilo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Refilled on every show, so devices added to the main window's list since the last show
    // appear.
    FillDevices();
}

void TFSporocilo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The strip spans the full width of the band kept free by the top margin.
    TopStrip->setGeometry(0, 0, width(), TToolStrip::kHeight);
}

} // namespace flotar
