#pragma once
// The hand-over between the command-line sender and a running window.
//
// Two programs use one data folder, and only one may write its files at a
// time. While the window runs, the command does not send itself: it asks the
// window, over the window's single-instance socket, to send for it, and
// reads back what became of it. The requests and answers travel as the
// frames below. A frame can never be mistaken for the bare "vis\n" knock
// with which a later start of the window asks the running one to come to
// the front: the listener tells them apart by the first byte.
//
// Frame:
//   "PVS"  three bytes of magic
//   V      one byte, the protocol version (1)
//   N      four bytes, big-endian, the length of the payload (at most
//          MaxHandOverPayload)
//   payload, N bytes:
//     kind   one byte (TStatusRequest 0x01, TSendRequest 0x02,
//            TStatusAnswer 0x81, TStarted 0x82, TOutcome 0x83, TBusy 0x84)
//     fields, each: tag (one byte), length (four bytes, big-endian), value;
//            every field of the kind exactly once, in rising tag order.
//            Numbers are eight bytes, big-endian two's complement; flags one
//            byte 0 or 1; lists are items of (four-byte length, bytes).
// Version 0 is kept for one answer only, which every version can read and
// which never changes: "PVS\0", length 2, then the lowest and the highest
// version the listener speaks. A listener that meets a version it does not
// speak answers with it and closes.
//
// Decoding is strict: a frame is the one way its value is written, so that
// nothing a peer sends can mean two things. Unknown kinds or tags, missing,
// repeated or misordered fields, lengths past the end, bytes after the last
// field, out-of-range numbers and text that breaks its field's rules make
// the frame malformed.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <variant>

constexpr quint8 HandOverVersion = 1;
// Larger than any send the window takes (a text of a few hundred bytes, a
// few thousand recipients), small enough that a stray writer costs nothing.
constexpr qsizetype MaxHandOverPayload = 256 * 1024;
constexpr qsizetype HandOverHeaderSize = 8;

// The window's account, as the command needs it to check a send before it
// hands it over, and to tell the user.
struct TStatusRequest {
    bool operator==(const TStatusRequest&) const = default;
};

// A send, in the window's own terms: code page 1252 bytes throughout.
struct TSendRequest {
    QByteArray Sender;
    QByteArray Text; // line breaks CR LF, never a lone CR or LF
    QList<QByteArray> Recipients; // entries as the window's recipient list holds them
    bool Scheduled = false;
    QByteArray When; // "yyyy-mm-ddThh:nn:ss" when Scheduled, else empty
    bool operator==(const TSendRequest&) const = default;
};

struct TStatusAnswer {
    int LogonState = 0; // 0 none, 1 checking, 2 logged on
    bool MayTakeSend = false;
    QByteArray LogonRefusal;
    QByteArray Balance;
    bool BalanceKnown = false;
    qint64 DomesticPrice = 0; // 1/10000 krone, never negative
    qint64 ForeignPrice = 0;
    bool PricesKnown = false;
    QList<QByteArray> SenderNumbers;
    bool operator==(const TStatusAnswer&) const = default;
};

// The window has written its log line and record, and the send is on its
// way: from here on the command must not send it again.
struct TStarted {
    bool operator==(const TStarted&) const = default;
};

enum class TOutcomeKind : int {
    Accepted = 0,
    Refused = 1, // the service answered with a code other than 0
    NeverLeft = 2, // the request never reached the service
    NoAnswer = 3, // it left, the answer did not come
    BadAnswer = 4, // an answer that could not be read
    NotLoggedOn = 5,
    Busy = 6, // the window could not send after all
};

struct TOutcome {
    TOutcomeKind Kind = TOutcomeKind::Accepted;
    int ServiceCode = 0;
    QByteArray ErrorText;
    QByteArray BalanceAfter; // may be empty
    bool operator==(const TOutcome&) const = default;
};

// Who holds the folder and will not take the request now.
enum class THolder : int {
    Window = 0, // the window, busy with something it does not leave
    Command = 1, // the command-line sender, for the short time of its send
};

struct TBusy {
    THolder Holder = THolder::Window;
    QString Reason; // for the user's terminal; UTF-8 on the wire, may be empty
    bool operator==(const TBusy&) const = default;
};

// The versions the listener speaks; see version 0 above.
struct TUnsupported {
    quint8 Lowest = HandOverVersion;
    quint8 Highest = HandOverVersion;
    bool operator==(const TUnsupported&) const = default;
};

using THandOverMessage
    = std::variant<TStatusRequest, TSendRequest, TStatusAnswer, TStarted, TOutcome, TBusy, TUnsupported>;

// The whole frame of a message. A value that breaks its field's rules (a
// lone LF in a text, a date of another shape) still encodes, and the reader
// then rejects the frame.
QByteArray EncodeHandOver(const THandOverMessage& Message);

// Reads frames from a stream that comes in pieces. It judges each byte of a
// header as soon as it has it, so that a foreign or oversized frame is
// turned away before its body is read, and it takes in no more than the
// declared payload; only bytes fed after the end of a frame wait beside it.
class TFrameReader {
public:
    enum class TResult { NeedMore, Frame, Malformed };
    enum class TFault { None, BadMagic, UnknownVersion, TooLarge, BadContent };

    // Adds Bytes and reads on. Frame: Message() holds the frame that ended
    // within the bytes fed so far; bytes after it stay for the next Feed
    // (Feed({}) reads them). Malformed stays so; Fault() tells why.
    TResult Feed(QByteArrayView Bytes);
    const THandOverMessage& Message() const { return FMessage; }
    TFault Fault() const { return FFault; }
    // Bytes fed and not yet read into a frame.
    qsizetype Pending() const { return FBuffer.size() + FAfter.size(); }

private:
    QByteArray FBuffer; // the frame being read
    QByteArray FAfter; // bytes fed after the end of the last frame
    THandOverMessage FMessage;
    TFault FFault = TFault::None;
};
