/*
 * Defines a base error that holds its message twice, as a QString for Message() and as UTF-8 bytes
 * for what(), and a family of named errors made from it by a macro. The constructor and SetMessage
 * fill both copies, so the two getters agree.
 */
#pragma once
// The error classes every layer throws. Handlers show Message() to the user, so it is always the plain text.
#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message) : fMessage(std::move(message)), fUtf8(fMessage.toUtf8()) {}
    const QString &Message() const { return fMessage; }
    void SetMessage(const QString &message)
    {
        fMessage = message;
        fUtf8 = message.toUtf8();
    }
    // The pointer leads into fUtf8, so it is good only until SetMessage runs or the object is
    // destroyed.
    const char *what() const noexcept override { return fUtf8.constData(); }

private:
    // Must stay declared before fUtf8: members are initialised in this order, and the constructor
    // makes fUtf8 from fMessage.
    QString fMessage;
    QByteArray fUtf8;
};

#define TH_DECLARE_EXCEPTION(Name, Base)                                                                               \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
    };

// These classes derive directly from Exception, so a handler for EInOutError does not catch
// EFOpenError.
TH_DECLARE_EXCEPTION(EConvertError, Exception)
TH_DECLARE_EXCEPTION(EStringListError, Exception)
TH_DECLARE_EXCEPTION(EListError, Exception)
TH_DECLARE_EXCEPTION(EInOutError, Exception)
TH_DECLARE_EXCEPTION(EFOpenError, Exception)
TH_DECLARE_EXCEPTION(EFCreateError, Exception)
TH_DECLARE_EXCEPTION(EReadError, Exception)
TH_DECLARE_EXCEPTION(EWriteError, Exception)
TH_DECLARE_EXCEPTION(EAbort, Exception)
TH_DECLARE_EXCEPTION(EDatabaseError, Exception)
TH_DECLARE_EXCEPTION(EImportError, Exception)
TH_DECLARE_EXCEPTION(EZipError, Exception)
TH_DECLARE_EXCEPTION(EInvalidOp, Exception)
