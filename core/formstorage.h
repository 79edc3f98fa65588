#pragma once
// Form storage: a window's position and a list of named properties kept in
// "Flotar.ini" (through its one owner, settingsfile.h), restored on request
// and written back when the window goes away.
// Layout inside the file: one section per window (the section name given),
//   Left, Top, Width, Height    the normal-state geometry (when position is stored;
//                               restored inside the screen, the window's frame too)
//   State                       0 normal, 1 minimized, 2 maximized
//   <property name>=<value>     e.g. "EwanIP.Text=...", "Cmirovanje.Value=5"
// Values with line breaks (lists) are stored with the breaks escaped as "\n"
// and a backslash as "\\".
//
// A property may be held to its field's rule (fieldrule.h): a stored value
// that breaks it is not restored (the control keeps its built-in value and
// onRefused says why), and a value that breaks it is not written (the file
// keeps what it had).
#include "fieldrule.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace flotar {

class TFormStorage
{
public:
    using Getter = std::function<QString()>;
    using Setter = std::function<void(const QString &)>;

    TFormStorage() = default;
    TFormStorage(QWidget *form, const QString &section);

    void setForm(QWidget *form) { m_form = form; }
    void setSection(const QString &section) { m_section = section; }
    QString section() const { return m_section; }
    void setStorePosition(bool on) { m_storePosition = on; }

    // A stored property: name as it appears in the file, how to read and set it.
    void addProperty(const QString &name, Getter get, Setter set);
    void addProperty(const QString &name, Getter get, Setter set, const FieldRule &rule);

    // Reads the file: geometry (when stored) and every property present in the
    // file; properties missing from the file keep their values. Then runs
    // onRestore. Answers whether the section existed.
    bool restore();
    // Writes geometry and every property and saves the file; false when it
    // could not be written.
    bool save() const;

    // Runs after restore() has applied the values.
    std::function<void()> onRestore;
    // A stored value its rule refused at restore(): the message that says so.
    std::function<void(const QString &message)> onRefused;

    static QString escape(const QString &value);
    static QString unescape(const QString &value);
    // A stored rectangle inside the available area of its screen: no wider
    // or higher than the screen, and moved in where it reaches out (a screen
    // smaller than the one it was saved on, or gone), also once the window
    // takes its least size.
    static QRect insideScreen(const QRect &stored, const QRect &available, const QSize &least = QSize());

private:
    struct Property
    {
        QString name;
        Getter get;
        Setter set;
        std::shared_ptr<const FieldRule> rule;
    };
    QPointer<QWidget> m_form;
    QString m_section;
    bool m_storePosition = true;
    std::vector<Property> m_props;
};

} // namespace flotar
