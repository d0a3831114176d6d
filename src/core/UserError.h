#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The text of an error as shown to the user: a full stop is added when the message's last
// character's code is above that of ".", as after a letter or a digit.
inline QString ErrorText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

// A failure whose message is the text the user sees. Handlers catch it and show the standard
// error box; the command-line front end prints it.
class UserError : public std::exception
{
public:
    explicit UserError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }

    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
