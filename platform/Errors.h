#pragma once
#include <QString>
#include <stdexcept>

// Errors that may escape a handler and reach the error box. The message is
// kept as a QString so that Danish text and file paths survive intact.
class EPvError : public std::runtime_error {
public:
    explicit EPvError(const QString& Message)
        : std::runtime_error(Message.toStdString()), FMessage(Message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// A log or data file that could not be opened, written, flushed or closed.
class EInOutError : public EPvError {
public:
    using EPvError::EPvError;
};

// An INI file that refused a write: "Unable to write to <full path>".
class EIniFileError : public EPvError {
public:
    using EPvError::EPvError;
};
