#pragma once
// The one error type of the template tool: every failure ends the run with its message.
#include <QString>
#include <stdexcept>

class EParseError : public std::runtime_error
{
public:
    explicit EParseError(const QString &AMessage) : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};
