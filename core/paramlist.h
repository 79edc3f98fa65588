#pragma once
// The hidden view list: items of text with a tick each, the text carrying
// named parameters as links, <a href="name" ...>value</a>. Parameters are
// read and written by name; the first item that holds a name owns it.
#include <QString>
#include <QStringList>

#include <vector>

namespace flotar {

class TParamCheckList
{
public:
    TParamCheckList() = default;
    explicit TParamCheckList(const QStringList &items);

    int count() const { return int(m_items.size()); }
    QString item(int i) const;
    bool checked(int i) const;
    void setChecked(int i, bool on);

    // The items' texts, one per line (what the form storage keeps); ticks are
    // not part of it. Setting keeps the ticks of items that still exist.
    QString itemsText() const;
    void setItemsText(const QString &text);

    // The value of a parameter; def when no item holds it.
    QString param(const QString &name, const QString &def = QString()) const;
    // Replaces the parameter's link text (HTML special characters escaped).
    // False when no item holds the parameter.
    bool setParam(const QString &name, const QString &value);

private:
    struct Item
    {
        QString text;
        bool checked = false;
    };
    std::vector<Item> m_items;
};

} // namespace flotar
