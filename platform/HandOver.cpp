/*
 * Turns hand-over messages into byte frames and back. On the way out, EncodeHandOver picks an
 * Encode overload, which fills a TWriter or, for TUnsupported, builds the bare payload itself, and
 * FrameOf puts the header in front. On the way in, TFrameReader::Feed gathers one frame from
 * pieces, judging the header as it arrives, and hands the whole payload to DecodePayload, which
 * takes the fields through TFields. Writer and reader share no field table: tags, their order and
 * their value forms are written out on both sides and must change together.
 */
#include "platform/HandOver.h"
#include "platform/Utf8.h"
#include <QtEndian>
#include <limits>
#include <optional>

namespace {

// Feed relies on this being three bytes long: it reads the version at index 3 and the length from
// index 4.
const QByteArray Magic = "PVS";

// Requests lie below 0x80 and answers have the top bit set. TUnsupported has no entry, because its
// payload carries no kind byte.
enum TKind : quint8 {
    kStatusRequest = 0x01,
    kSendRequest = 0x02,
    kStatusAnswer = 0x81,
    kStarted = 0x82,
    kOutcome = 0x83,
    kBusy = 0x84,
};

// ---- Writing ------------------------------------------------------------

class TWriter {
public:
    explicit TWriter(quint8 Kind) { FPayload.append(char(Kind)); }

    // Appends tag, length and value: Flag(4, true) ends up as 04 00 00 00 01 01.
    void Bytes(quint8 Tag, QByteArrayView Value)
    {
        FPayload.append(char(Tag));
        Length(Value.size());
        FPayload.append(Value);
    }
    void Number(quint8 Tag, qint64 Value)
    {
        char Be[8];
        qToBigEndian(Value, Be);
        Bytes(Tag, QByteArrayView(Be, 8));
    }
    // The explicit length 1 matters for "\0": a view built from the bare literal would stop at the
    // NUL and give an empty value, which the reader rejects.
    void Flag(quint8 Tag, bool Value) { Bytes(Tag, Value ? QByteArrayView("\1", 1) : QByteArrayView("\0", 1)); }
    // No item count is written; the end of the field ends the list. "ab" and "c" give 00 00 00 02
    // 61 62 00 00 00 01 63, and an empty list gives a value of length 0.
    void List(quint8 Tag, const QList<QByteArray>& Items)
    {
        QByteArray Value;
        for (const QByteArray& Item : Items) {
            char Be[4];
            qToBigEndian(quint32(Item.size()), Be);
            Value.append(Be, 4);
            Value.append(Item);
        }
        Bytes(Tag, Value);
    }
    QByteArray Frame(quint8 Version = HandOverVersion) const { return FrameOf(Version, FPayload); }

    // Static, so that a payload without a kind byte can be framed too.
    static QByteArray FrameOf(quint8 Version, const QByteArray& Payload)
    {
        QByteArray Frame = Magic;
        Frame.append(char(Version));
        char Be[4];
        qToBigEndian(quint32(Payload.size()), Be);
        Frame.append(Be, 4);
        return Frame + Payload;
    }

private:
    void Length(qsizetype Size)
    {
        char Be[4];
        qToBigEndian(quint32(Size), Be);
        FPayload.append(Be, 4);
    }
    QByteArray FPayload;
};

QByteArray Encode(const TStatusRequest&) { return TWriter(kStatusRequest).Frame(); }
QByteArray Encode(const TStarted&) { return TWriter(kStarted).Frame(); }

QByteArray Encode(const TSendRequest& R)
{
    TWriter W(kSendRequest);
    W.Bytes(1, R.Sender);
    W.Bytes(2, R.Text);
    W.List(3, R.Recipients);
    W.Flag(4, R.Scheduled);
    // Written even when the send is not scheduled, then as an empty value, since the reader wants
    // each field present.
    W.Bytes(5, R.When);
    return W.Frame();
}

QByteArray Encode(const TStatusAnswer& A)
{
    TWriter W(kStatusAnswer);
    W.Number(1, A.LogonState);
    W.Flag(2, A.MayTakeSend);
    W.Bytes(3, A.LogonRefusal);
    W.Bytes(4, A.Balance);
    W.Flag(5, A.BalanceKnown);
    W.Number(6, A.DomesticPrice);
    W.Number(7, A.ForeignPrice);
    W.Flag(8, A.PricesKnown);
    W.List(9, A.SenderNumbers);
    return W.Frame();
}

QByteArray Encode(const TOutcome& O)
{
    TWriter W(kOutcome);
    W.Number(1, int(O.Kind));
    W.Number(2, O.ServiceCode);
    W.Bytes(3, O.ErrorText);
    W.Bytes(4, O.BalanceAfter);
    return W.Frame();
}

QByteArray Encode(const TBusy& B)
{
    TWriter W(kBusy);
    W.Number(1, int(B.Holder));
    W.Bytes(2, B.Reason.toUtf8());
    return W.Frame();
}

// With both versions at 1 the frame is 50 56 53 00 00 00 00 02 01 01.
QByteArray Encode(const TUnsupported& U)
{
    QByteArray Payload;
    Payload.append(char(U.Lowest));
    Payload.append(char(U.Highest));
    return TWriter::FrameOf(0, Payload);
}

// ---- Reading ------------------------------------------------------------

// The fields of one payload, taken in the order they must come. Any fault
// makes the reader fail for good; the values read after it do not count.
class TFields {
public:
    explicit TFields(QByteArrayView Fields)
        : FRest(Fields)
    {
    }
    bool Ok() const { return FOk; }
    // Every field read, and nothing after them.
    bool Done() const { return FOk && FRest.isEmpty(); }

    // Copies the value out, so a decoded message does not depend on the frame buffer, which Feed
    // clears afterwards.
    QByteArray Bytes(quint8 Tag) { return Field(Tag).toByteArray(); }
    // Both bounds are inclusive. A wrong size or a value outside them fails the whole reader, not
    // just this field.
    std::optional<qint64> Number(quint8 Tag, qint64 Lowest, qint64 Highest)
    {
        const QByteArrayView Value = Field(Tag);
        if (!FOk || Value.size() != 8)
            return Fail<qint64>();
        const qint64 N = qFromBigEndian<qint64>(Value.data());
        if (N < Lowest || N > Highest)
            return Fail<qint64>();
        return N;
    }
    bool Flag(quint8 Tag)
    {
        const QByteArrayView Value = Field(Tag);
        if (!FOk || Value.size() != 1 || (Value[0] != 0 && Value[0] != 1))
            FOk = false;
        // FOk is tested first because Value may be empty after a fault.
        return FOk && Value[0] == 1;
    }
    QList<QByteArray> List(quint8 Tag)
    {
        QByteArrayView Value = Field(Tag);
        QList<QByteArray> Items;
        while (FOk && !Value.isEmpty()) {
            if (Value.size() < 4) {
                FOk = false;
                break;
            }
            const quint32 Size = qFromBigEndian<quint32>(Value.data());
            // The size is compared with what is left after the four length bytes; adding 4 to it
            // instead could wrap round in 32 bits.
            if (Size > quint32(Value.size() - 4)) {
                FOk = false;
                break;
            }
            Items.append(Value.sliced(4, Size).toByteArray());
            Value = Value.sliced(4 + Size);
        }
        return Items;
    }
    void Require(bool Holds) { FOk = FOk && Holds; }

private:
    template <typename T> std::optional<T> Fail()
    {
        FOk = false;
        return std::nullopt;
    }
    // Takes the next field off the front of FRest. Callers name the one tag they expect, so a
    // missing, repeated or misordered field shows up as a wrong tag. Five bytes is the smallest
    // field: a tag and a length of 0.
    QByteArrayView Field(quint8 Tag)
    {
        if (!FOk || FRest.size() < 5 || quint8(FRest[0]) != Tag) {
            FOk = false;
            return {};
        }
        const quint32 Size = qFromBigEndian<quint32>(FRest.data() + 1);
        if (Size > quint32(FRest.size() - 5)) {
            FOk = false;
            return {};
        }
        const QByteArrayView Value = FRest.sliced(5, Size);
        FRest = FRest.sliced(5 + Size);
        return Value;
    }

    // A view, not a copy: the payload must outlive the reader.
    QByteArrayView FRest;
    bool FOk = true;
};

// Line breaks of a text for a message: every CR followed by LF and every LF
// after a CR.
bool CrLfOnly(const QByteArray& Text)
{
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\r' && (I + 1 >= Text.size() || Text[I + 1] != '\n'))
            return false;
        if (Text[I] == '\n' && (I == 0 || Text[I - 1] != '\r'))
            return false;
    }
    return true;
}

// "yyyy-mm-ddThh:nn:ss": digits where digits belong, the separators between.
bool WireDateShape(const QByteArray& When)
{
    static const char Shape[] = "dddd-dd-ddTdd:dd:dd";
    if (When.size() != qsizetype(sizeof(Shape) - 1))
        return false;
    for (qsizetype I = 0; I < When.size(); ++I) {
        const bool Digit = When[I] >= '0' && When[I] <= '9';
        // A 'd' in Shape stands for any digit; other characters must match exactly. Only the shape
        // is checked, not whether the date exists.
        if (Shape[I] == 'd' ? !Digit : When[I] != Shape[I])
            return false;
    }
    return true;
}


std::optional<THandOverMessage> DecodePayload(quint8 Version, QByteArrayView Payload)
{
    // Version 0 is handled first, since its first payload byte is a version number and not a kind.
    if (Version == 0) {
        if (Payload.size() != 2)
            return std::nullopt;
        return TUnsupported { quint8(Payload[0]), quint8(Payload[1]) };
    }
    if (Payload.isEmpty())
        return std::nullopt;
    TFields F(Payload.sliced(1));
    std::optional<THandOverMessage> Message;
    switch (quint8(Payload[0])) {
    case kStatusRequest:
        Message = TStatusRequest {};
        break;
    case kStarted:
        Message = TStarted {};
        break;
    case kSendRequest: {
        TSendRequest R;
        // Each call consumes bytes, so these statements must stay in tag order.
        R.Sender = F.Bytes(1);
        R.Text = F.Bytes(2);
        R.Recipients = F.List(3);
        R.Scheduled = F.Flag(4);
        R.When = F.Bytes(5);
        F.Require(CrLfOnly(R.Text) && (R.Scheduled ? WireDateShape(R.When) : R.When.isEmpty()));
        Message = R;
        break;
    }
    case kStatusAnswer: {
        TStatusAnswer A;
        // The 0 is only a filler after a failed read; Done() below then rejects the message.
        A.LogonState = int(F.Number(1, 0, 2).value_or(0));
        A.MayTakeSend = F.Flag(2);
        A.LogonRefusal = F.Bytes(3);
        A.Balance = F.Bytes(4);
        A.BalanceKnown = F.Flag(5);
        A.DomesticPrice = F.Number(6, 0, std::numeric_limits<qint64>::max()).value_or(0);
        A.ForeignPrice = F.Number(7, 0, std::numeric_limits<qint64>::max()).value_or(0);
        A.PricesKnown = F.Flag(8);
        A.SenderNumbers = F.List(9);
        Message = A;
        break;
    }
    case kOutcome: {
        TOutcome O;
        // The range check comes before the cast, so only named outcomes get through. A kind added
        // after Busy needs the upper bound raised here.
        O.Kind = TOutcomeKind(F.Number(1, int(TOutcomeKind::Accepted), int(TOutcomeKind::Busy)).value_or(0));
        O.ServiceCode = int(F.Number(2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()).value_or(0));
        O.ErrorText = F.Bytes(3);
        O.BalanceAfter = F.Bytes(4);
        Message = O;
        break;
    }
    case kBusy: {
        TBusy B;
        B.Holder = THolder(F.Number(1, int(THolder::Window), int(THolder::Command)).value_or(0));
        const QByteArray Reason = F.Bytes(2);
        // Checked on the raw bytes, because fromUtf8 would replace invalid sequences and hide
        // them.
        F.Require(IsUtf8(Reason));
        B.Reason = QString::fromUtf8(Reason);
        Message = B;
        break;
    }
    default:
        return std::nullopt;
    }
    // Also catches extra bytes after kinds that have no fields.
    if (!F.Done())
        return std::nullopt;
    return Message;
}

} // namespace

QByteArray EncodeHandOver(const THandOverMessage& Message)
{
    // A new message type in the variant needs its own Encode overload, or this does not compile.
    return std::visit([](const auto& M) { return Encode(M); }, Message);
}

// Returns at most one frame per call. Given 12 bytes that start with a frame of payload length 1,
// it uses 8 for the header and 1 for the body, and keeps 3 in FAfter.
TFrameReader::TResult TFrameReader::Feed(QByteArrayView Bytes)
{
    // A fault is final: the start of the next frame can no longer be known.
    if (FFault != TFault::None)
        return TResult::Malformed;
    const auto Fail = [this](TFault Fault) {
        FFault = Fault;
        FBuffer.clear();
        FAfter.clear();
        return TResult::Malformed;
    };
    // Bytes that came after the last frame come first.
    QByteArray Joined;
    if (!FAfter.isEmpty()) {
        // Joined is declared outside this block because Bytes views it until the end of the call.
        Joined = FAfter;
        Joined.append(Bytes);
        FAfter.clear();
        Bytes = Joined;
    }
    // The header is judged byte by byte before more is taken in, and the
    // payload is taken only up to its declared length.
    const qsizetype HeaderTake = qMin(Bytes.size(), qMax<qsizetype>(HandOverHeaderSize - FBuffer.size(), 0));
    FBuffer.append(Bytes.first(HeaderTake));
    Bytes = Bytes.sliced(HeaderTake);
    // Compares only as much of the magic as has arrived: "P" alone passes, "PX" fails at once.
    const qsizetype Known = qMin<qsizetype>(FBuffer.size(), Magic.size());
    if (QByteArrayView(FBuffer).first(Known) != QByteArrayView(Magic).first(Known))
        return Fail(TFault::BadMagic);
    if (FBuffer.size() > 3 && quint8(FBuffer[3]) > HandOverVersion)
        return Fail(TFault::UnknownVersion);
    if (FBuffer.size() < HandOverHeaderSize)
        return TResult::NeedMore;
    const quint32 Size = qFromBigEndian<quint32>(FBuffer.constData() + 4);
    // Judged before any of the body is buffered; a payload of exactly the maximum is accepted.
    if (Size > quint32(MaxHandOverPayload))
        return Fail(TFault::TooLarge);
    const qsizetype Whole = HandOverHeaderSize + qsizetype(Size);
    const qsizetype BodyTake = qMin(Bytes.size(), Whole - FBuffer.size());
    FBuffer.append(Bytes.first(BodyTake));
    Bytes = Bytes.sliced(BodyTake);
    if (FBuffer.size() < Whole)
        return TResult::NeedMore;
    const std::optional<THandOverMessage> Message
        = DecodePayload(quint8(FBuffer[3]), QByteArrayView(FBuffer).sliced(HandOverHeaderSize));
    if (!Message)
        return Fail(TFault::BadContent);
    // The next complete frame overwrites this, so Message() must be used before feeding on.
    FMessage = *Message;
    FBuffer.clear();
    FAfter = Bytes.toByteArray();
    return TResult::Frame;
}
