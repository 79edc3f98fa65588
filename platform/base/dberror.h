#pragma once
#include <QString>

#include <stdexcept>

namespace flotar {

// Misuse of a dataset (a field written outside edit, an unknown field name, a
// text that is not a value of the field's type, a required field left empty).
// Loading and saving never throw: they return false and an error text.
class EDatabaseError : public std::runtime_error
{
public:
    explicit EDatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace flotar
