/*
 * A row of nine QToolButtons, one per Button value, each wired to click(), which runs the matching
 * dataset call. refresh enables the buttons from whether the dataset is active, whether it is
 * editing and where its cursor is. It runs on the dataset's change, edit-start, scroll and row
 * signals and after every click. Exceptions from dataset calls go to ShowError, and ConfirmDelete
 * can veto a delete. Both hooks default to message boxes, and the owner may replace them or set
 * them empty.
 */
#include "dbnavigator.h"

#include "clientdataset.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QToolButton>

#include <exception>

namespace flotar {

namespace {

struct ButtonLook
{
    const char *name;
    const char *glyph;
    const char *tip;
};

// Indexed by Button, so the entries must stay in the enum's order, First through Cancel.
const ButtonLook kLooks[TDBNavigator::ButtonCount] = {
    {"First", "|\u25C0", "First record"}, {"Prior", "\u25C0", "Prior record"},  {"Next", "\u25B6", "Next record"},
    {"Last", "\u25B6|", "Last record"},   {"Insert", "+", "Insert record"},     {"Delete", "\u2212", "Delete record"},
    {"Edit", "\u25B2", "Edit record"},    {"Post", "\u2714", "Post edit"},      {"Cancel", "\u2716", "Cancel edit"},
};

bool editing(const TClientDataSet *ds)
{
    // Takes a non-null dataset; refresh calls it only when m_ds is active.
    return ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert;
}

} // namespace

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (int b = 0; b < ButtonCount; ++b) {
        auto *tb = new QToolButton(this);
        tb->setObjectName(QString::fromLatin1(kLooks[b].name));
        tb->setText(QString::fromUtf8(kLooks[b].glyph));
        tb->setToolTip(QString::fromLatin1(kLooks[b].tip));
        tb->setFixedSize(26, 22);
        // A click does not take the keyboard focus from whichever widget holds it.
        tb->setFocusPolicy(Qt::NoFocus);
        row->addWidget(tb);
        // b is captured by value, so each lambda passes its own button.
        connect(tb, &QToolButton::clicked, this, [this, b] { click(Button(b)); });
        m_buttons[b] = tb;
    }
    row->addStretch();
    // An empty ConfirmDelete deletes without asking; an empty ShowError drops the message.
    ConfirmDelete = [this] {
        return QMessageBox::question(this, QStringLiteral("Confirm"), QStringLiteral("Delete record?"))
               == QMessageBox::Yes;
    };
    ShowError = [this](const QString &text) { QMessageBox::warning(this, QStringLiteral("Error"), text); };
    refresh();
}

void TDBNavigator::setDataSet(TClientDataSet *ds)
{
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (ds) {
        // editStarted is connected as well, so Post and Cancel become enabled as soon as an edit
        // begins.
        for (auto signal : {&TClientDataSet::changed, &TClientDataSet::editStarted})
            connect(ds, signal, this, &TDBNavigator::refresh);
        connect(ds, &TClientDataSet::scrolled, this, &TDBNavigator::refresh);
        connect(ds, &TClientDataSet::rowChanged, this, &TDBNavigator::refresh);
    }
    refresh();
}

void TDBNavigator::click(Button b)
{
    // Checking the button's enabled state makes a programmatic click follow the same rules as the
    // visible button.
    if (!m_ds || !m_ds->Active() || !m_buttons[b]->isEnabled())
        return;
    try {
        switch (b) {
        case First: m_ds->First(); break;
        case Prior: m_ds->Prior(); break;
        case Next: m_ds->Next(); break;
        case Last: m_ds->Last(); break;
        case Insert: m_ds->Insert(); break;
        case Delete:
            // Declining returns early, so there is no refresh and no clicked signal.
            if (ConfirmDelete && !ConfirmDelete())
                return;
            m_ds->Delete();
            break;
        case Edit: m_ds->Edit(); break;
        case Post: m_ds->Post(); break;
        case Cancel: m_ds->Cancel(); break;
        case ButtonCount: return;
        }
    } catch (const std::exception &e) {
        if (ShowError)
            ShowError(QString::fromUtf8(e.what()));
    }
    refresh();
    emit clicked(b);
}

void TDBNavigator::refresh()
{
    const bool active = m_ds && m_ds->Active();
    const bool edit = active && editing(m_ds);
    const bool rows = active && !m_ds->IsEmpty();
    // -1 when there are no rows, which turns off every move button through `rows`.
    const int cur = rows ? m_ds->CurrentIndex() : -1;
    const int last = active ? m_ds->RecordCount() - 1 : -1;
    // Moving back is enabled away from the first row, or on any row while editing. Example: with 3
    // rows and the cursor on row 2 (last = 2) and no edit, Next and Last are disabled.
    m_buttons[First]->setEnabled(rows && (cur > 0 || edit));
    m_buttons[Prior]->setEnabled(rows && (cur > 0 || edit));
    m_buttons[Next]->setEnabled(rows && (cur < last || edit));
    m_buttons[Last]->setEnabled(rows && (cur < last || edit));
    // Insert needs no rows but no edit in progress; Delete and Edit need a row and no edit.
    m_buttons[Insert]->setEnabled(active && !edit);
    m_buttons[Delete]->setEnabled(rows && !edit);
    m_buttons[Edit]->setEnabled(rows && !edit);
    m_buttons[Post]->setEnabled(edit);
    m_buttons[Cancel]->setEnabled(edit);
}

} // namespace flotar
