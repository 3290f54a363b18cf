// The frames in which the command-line sender and the window talk. The
// malformed frames are written here byte by byte from the documented
// layout, not by the program's own writer, so that a writer and reader
// that drifted apart together would still be caught.
#include "platform/HandOver.h"
#include <QtEndian>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using TResult = TFrameReader::TResult;
using TFault = TFrameReader::TFault;

// Registers the message type with Qt's meta-type system, through which the test table stores its
// values. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(THandOverMessage)

class THandOverTest : public QObject {
    Q_OBJECT
private slots:
    void WrittenAsDocumented();
    void RoundTrip_data();
    void RoundTrip();
    void Malformed_data();
    void Malformed();
    void JudgedBeforeTheBody_data();
    void JudgedBeforeTheBody();
    void FramesInOneStream();
};

namespace {

// Most significant byte first whatever the host's own order, so 5 gives 00 00 00 05. The length 4
// is passed because the bytes may be NUL.
QByteArray Be32(quint32 N)
{
    char B[4];
    qToBigEndian(N, B);
    return QByteArray(B, 4);
}

// A field is its tag, a four-byte length and the value, so Field(1, "a") is 01 00 00 00 01 61. The
// length counts the value alone, not the five bytes before it.
QByteArray Field(quint8 Tag, const QByteArray& Value) { return char(Tag) + Be32(quint32(Value.size())) + Value; }

// Numbers take eight bytes, signed: -1 is eight times FF. The parameter is wide so that the tests
// can write values the reader must refuse.
QByteArray Number(quint8 Tag, qint64 N)
{
    char B[8];
    qToBigEndian(N, B);
    return Field(Tag, QByteArray(B, 8));
}

// Takes a char and not a bool, so that a flag of 2 can be written too.
QByteArray Flag(quint8 Tag, char Value) { return Field(Tag, QByteArray(1, Value)); }

// Items follow each other, each behind its own length, and no count is stored. An empty list is
// therefore a field of length 0, and one item of 8 characters makes a value of 12 bytes.
QByteArray List(quint8 Tag, const QList<QByteArray>& Items)
{
    QByteArray Value;
    for (const QByteArray& Item : Items)
        Value += Be32(quint32(Item.size())) + Item;
    return Field(Tag, Value);
}

// The header is 8 bytes: the magic, the version and the payload length. That length counts the
// kind byte as well, so a frame without fields declares 1. It is computed from the fields given,
// so a fault inside them still sits in a frame of correct length.
QByteArray Frame(quint8 Kind, const QByteArray& Fields, quint8 Version = 1)
{
    const QByteArray Payload = char(Kind) + Fields;
    return "PVS" + QByteArray(1, char(Version)) + Be32(quint32(Payload.size())) + Payload;
}

// A send request's fields, each replaceable, in order.
QByteArray SendFields(const QByteArray& Text = "Hej", char Scheduled = 0, const QByteArray& When = "")
{
    // The defaults equal the request in WrittenAsDocumented, where this layout is compared with
    // the writer's. A test row replaces one part and leaves the rest valid.
    return Field(1, "Pelko") + Field(2, Text) + List(3, { "12345678" }) + Flag(4, Scheduled) + Field(5, When);
}

QByteArray BusyFields(qint64 Holder, const QByteArray& Reason)
{
    return Number(1, Holder) + Field(2, Reason);
}

// State and Domestic are left open because the range checks concern them. The other values are
// fixed and acceptable, so a refusal can be traced to the one that was changed.
QByteArray StatusFields(qint64 State, qint64 Domestic, char Known = 1)
{
    return Number(1, State) + Flag(2, 1) + Field(3, "") + Field(4, "12,00") + Flag(5, Known) + Number(6, Domestic)
        + Number(7, 100) + Flag(8, 1) + List(9, { "Pelko" });
}

QByteArray OutcomeFields(qint64 Kind, qint64 Code)
{
    return Number(1, Kind) + Number(2, Code) + Field(3, "") + Field(4, "");
}

} // namespace

void THandOverTest::WrittenAsDocumented()
{
    // The layout is what an older or newer peer relies on; the answer of
    // version 0 in particular never changes.
    QCOMPARE(EncodeHandOver(TStatusRequest {}), QByteArray("PVS\x01\0\0\0\x01\x01", 9));
    // Version 0 has no kind byte: the payload is just the two numbers, here 1 and 3, and the
    // declared length is 2.
    QCOMPARE(EncodeHandOver(TUnsupported { 1, 3 }), QByteArray("PVS\0\0\0\0\x02\x01\x03", 10));
    TSendRequest Send { "Pelko", "Hej", { "12345678" }, false, "" };
    QCOMPARE(EncodeHandOver(Send), Frame(0x02, SendFields()));
    // The reason is a QString and travels as UTF-8, so its one non-ASCII letter becomes C3 A5. The
    // texts of a send request are byte strings instead.
    QCOMPARE(EncodeHandOver(TBusy { THolder::Command, QString::fromUtf8("Vent på vinduet") }),
        Frame(0x84, BusyFields(1, "Vent p\xC3\xA5 vinduet")));
    // No frame begins as the knock of a later start does.
    QVERIFY(!EncodeHandOver(TStarted {}).startsWith('v'));
}

void THandOverTest::RoundTrip_data()
{
    QTest::addColumn<THandOverMessage>("Message");
    // Each value is wrapped in the message type because a row's value must have exactly the type
    // its column was declared with.
    QTest::newRow("status request") << THandOverMessage(TStatusRequest {});
    // The _qba literal knows its length and so keeps the x after the NUL. The text is split after
    // \xF8 because d and e are hex digits. Among the recipients are an empty one and one that is a
    // lone NUL, which the item lengths must keep apart.
    QTest::newRow("send, all in code page 1252")
        << THandOverMessage(TSendRequest { "4512345678", "M\xF8" "de\r\nkl. 10 \x80\0x"_qba,
            { "12345678", "Gruppe: Venner", "", QByteArray(1, '\0') }, false, "" });
    QTest::newRow("send, scheduled")
        << THandOverMessage(TSendRequest { "Pelko", "", {}, true, "2026-12-15T10:00:00" });
    // Each recipient takes 4 + 11 bytes, so the list field alone holds 15000 bytes, far more than
    // one length byte could count.
    QTest::newRow("send, a thousand recipients")
        << THandOverMessage(TSendRequest { "Pelko", "x", QList<QByteArray>(1000, "+4512345678"), false, "" });
    QTest::newRow("status, logged on")
        << THandOverMessage(TStatusAnswer { 2, true, "", "123,45", true, 2500, 9900, true, { "Pelko", "4512" } });
    QTest::newRow("status, refused, nothing known")
        << THandOverMessage(TStatusAnswer { 0, false, "Forkert adgangskode", "", false, 0, 0, false, {} });
    // The upper end of the price range. The lower end is 0, as a negative price is refused in
    // Malformed.
    QTest::newRow("status, largest prices") << THandOverMessage(TStatusAnswer { 1, false, "", "", false,
        std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), true, {} });
    QTest::newRow("started") << THandOverMessage(TStarted {});
    QTest::newRow("outcome, accepted") << THandOverMessage(TOutcome { TOutcomeKind::Accepted, 0, "", "99,50" });
    // The code is an int but travels in eight bytes, so its sign has to survive both the widening
    // and the narrowing.
    QTest::newRow("outcome, refused with the extreme codes")
        << THandOverMessage(TOutcome { TOutcomeKind::Refused, std::numeric_limits<int>::min(), "Ukendt \xE6", "" });
    QTest::newRow("outcome, busy")
        << THandOverMessage(TOutcome { TOutcomeKind::Busy, std::numeric_limits<int>::max(), "", "" });
    // A null QString and an empty one compare equal, so the row holds whichever of the two the
    // reader gives back.
    QTest::newRow("busy, command") << THandOverMessage(TBusy { THolder::Command, QString() });
    QTest::newRow("busy, window, Danish and beyond the basic plane")
        << THandOverMessage(TBusy { THolder::Window, QString::fromUtf8("Vinduet sender allerede. \xF0\x9F\x93\xB1") });
    QTest::newRow("unsupported") << THandOverMessage(TUnsupported { 1, 2 });
}

void THandOverTest::RoundTrip()
{
    QFETCH(THandOverMessage, Message);
    const QByteArray Bytes = EncodeHandOver(Message);
    TFrameReader Whole;
    QCOMPARE(Whole.Feed(Bytes), TResult::Frame);
    QVERIFY(Whole.Message() == Message);
    QCOMPARE(Whole.Pending(), 0);
    // A socket may bring it a byte at a time.
    TFrameReader Piecemeal;
    // Stops one byte short of the end. Each proper prefix must ask for more, and only the last
    // byte may complete the frame: for the 9 bytes of a status request that is eight times
    // NeedMore, then Frame.
    for (qsizetype I = 0; I + 1 < Bytes.size(); ++I)
        QCOMPARE(Piecemeal.Feed(QByteArrayView(Bytes).sliced(I, 1)), TResult::NeedMore);
    QCOMPARE(Piecemeal.Feed(QByteArrayView(Bytes).last(1)), TResult::Frame);
    QVERIFY(Piecemeal.Message() == Message);
}

void THandOverTest::Malformed_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<TFault>("Fault");
    const QByteArray Send = Frame(0x02, SendFields());
    QTest::newRow("the knock of a later start") << QByteArray("vis\n") << TFault::BadMagic;
    QTest::newRow("other magic") << QByteArray("PVX\x01\0\0\0\x01\x01", 9) << TFault::BadMagic;
    // The frame is sound apart from its version, so the version alone must turn it away.
    QTest::newRow("a newer version") << Frame(0x01, "", 2) << TFault::UnknownVersion;
    QTest::newRow("version 255") << Frame(0x01, "", 255) << TFault::UnknownVersion;
    // A declared length of 0 leaves no room for the kind byte.
    QTest::newRow("empty payload") << QByteArray("PVS\x01\0\0\0\0", 8) << TFault::BadContent;
    QTest::newRow("unknown kind") << Frame(0x03, "") << TFault::BadContent;
    QTest::newRow("unsupported answer of three bytes") << QByteArray("PVS\0\0\0\0\x03\x01\x01\x01", 11)
                                                         << TFault::BadContent;
    QTest::newRow("field where the kind has none") << Frame(0x01, Field(1, "")) << TFault::BadContent;
    QTest::newRow("bytes after the last field") << Frame(0x02, SendFields() + "x") << TFault::BadContent;
    QTest::newRow("unknown field") << Frame(0x02, SendFields() + Field(6, "")) << TFault::BadContent;
    // Tags must come once each and in rising order. This row breaks the first rule, the next row
    // the second.
    QTest::newRow("repeated field")
        << Frame(0x02, Field(1, "a") + Field(1, "b") + Field(2, "") + List(3, {}) + Flag(4, 0) + Field(5, ""))
        << TFault::BadContent;
    QTest::newRow("fields out of order")
        << Frame(0x02, Field(2, "") + Field(1, "a") + List(3, {}) + Flag(4, 0) + Field(5, "")) << TFault::BadContent;
    // Field 5 may be empty but not absent: the requests that are not scheduled still carry it with
    // length 0.
    QTest::newRow("missing field") << Frame(0x02, Field(1, "a") + Field(2, "") + List(3, {}) + Flag(4, 0))
                                   << TFault::BadContent;
    // Cutting the last byte leaves a field that declares one byte and has none. The frame's own
    // length is counted after the cut, so the reader gets a whole frame and must find the fault in
    // the field.
    QTest::newRow("field length past the end") << Frame(0x02, Field(1, "a").chopped(1)) << TFault::BadContent;
    QTest::newRow("field header cut") << Frame(0x02, QByteArray("\x01\0\0", 3)) << TFault::BadContent;
    // The field length of 7 is right, but the item inside declares 5 bytes where 3 are left.
    QTest::newRow("list item past the field")
        << Frame(0x02, Field(1, "a") + Field(2, "") + Field(3, Be32(5) + "abc") + Flag(4, 0) + Field(5, ""))
        << TFault::BadContent;
    QTest::newRow("flag neither 0 nor 1") << Frame(0x02, SendFields("Hej", 2)) << TFault::BadContent;
    QTest::newRow("number of four bytes") << Frame(0x84, Field(1, Be32(1)) + Field(2, "")) << TFault::BadContent;
    QTest::newRow("negative price") << Frame(0x81, StatusFields(2, -1)) << TFault::BadContent;
    QTest::newRow("negative logon state") << Frame(0x81, StatusFields(-1, 0)) << TFault::BadContent;
    // State 2 is the highest accepted, as the check with StatusFields(2, 0) at the end shows.
    QTest::newRow("logon state beyond logged on") << Frame(0x81, StatusFields(3, 0)) << TFault::BadContent;
    QTest::newRow("unknown outcome") << Frame(0x83, OutcomeFields(7, 0)) << TFault::BadContent;
    // Widened before the 1 is added, since adding it to an int would overflow. The sum 2147483648
    // fits the eight bytes, so only a range check can refuse it.
    QTest::newRow("service code beyond an int")
        << Frame(0x83, OutcomeFields(1, qint64(std::numeric_limits<int>::max()) + 1)) << TFault::BadContent;
    QTest::newRow("unknown holder") << Frame(0x84, BusyFields(2, "")) << TFault::BadContent;
    // C0 AF is a two-byte spelling of the slash, which UTF-8 allows in one byte only.
    QTest::newRow("reason: overlong UTF-8") << Frame(0x84, BusyFields(0, "\xC0\xAF")) << TFault::BadContent;
    // These bytes would decode to U+D800, half of a surrogate pair and not a character.
    QTest::newRow("reason: surrogate") << Frame(0x84, BusyFields(0, "\xED\xA0\x80")) << TFault::BadContent;
    // E5 announces a sequence of three bytes, but the text ends there.
    QTest::newRow("reason: code page 1252") << Frame(0x84, BusyFields(0, "p\xE5")) << TFault::BadContent;
    // The bytes spell U+110000, the first value past the Unicode range.
    QTest::newRow("reason: beyond U+10FFFF") << Frame(0x84, BusyFields(0, "\xF4\x90\x80\x80")) << TFault::BadContent;
    // A line break in the text must be CR LF. The accepted request below has one, so it is the
    // lone character that is refused.
    QTest::newRow("text with a lone LF") << Frame(0x02, SendFields("a\nb")) << TFault::BadContent;
    QTest::newRow("text with a lone CR at the end") << Frame(0x02, SendFields("a\r")) << TFault::BadContent;
    // The flag and the date must agree: this row has a date without the flag, the next one the
    // flag without a date.
    QTest::newRow("date when not scheduled")
        << Frame(0x02, SendFields("Hej", 0, "2026-12-15T10:00:00")) << TFault::BadContent;
    QTest::newRow("scheduled without a date") << Frame(0x02, SendFields("Hej", 1, "")) << TFault::BadContent;
    QTest::newRow("scheduled, date of another shape")
        << Frame(0x02, SendFields("Hej", 1, "15-12-2026 10:00:00")) << TFault::BadContent;
    // The right shape passes, so that the rows above fail for their fault.
    QVERIFY(TFrameReader().Feed(Frame(0x02, SendFields("a\r\nb", 1, "2026-12-15T10:00:00"))) == TResult::Frame);
    // Both values lie on the edge of what is accepted, the highest state and the lowest price.
    QVERIFY(TFrameReader().Feed(Frame(0x81, StatusFields(2, 0))) == TResult::Frame);
    QVERIFY(TFrameReader().Feed(Frame(0x84, BusyFields(1, "p\xC3\xA5"))) == TResult::Frame);
    QVERIFY(TFrameReader().Feed(Send) == TResult::Frame);
}

void THandOverTest::Malformed()
{
    QFETCH(QByteArray, Bytes);
    QFETCH(TFault, Fault);
    TFrameReader Reader;
    QCOMPARE(Reader.Feed(Bytes), TResult::Malformed);
    QCOMPARE(Reader.Fault(), Fault);
    // The refused bytes are not kept.
    QCOMPARE(Reader.Pending(), 0);
    // It stays so: a good frame after junk is not read as one.
    QCOMPARE(Reader.Feed(EncodeHandOver(TStatusRequest {})), TResult::Malformed);
}

void THandOverTest::JudgedBeforeTheBody_data()
{
    // How many bytes the reader needs to turn a frame away: the header's,
    // never the body's.
    QTest::addColumn<QByteArray>("Start");
    QTest::addColumn<TFault>("Fault");
    QTest::newRow("first byte") << QByteArray("v") << TFault::BadMagic;
    QTest::newRow("third byte") << QByteArray("PVT") << TFault::BadMagic;
    QTest::newRow("version") << QByteArray("PVS\x07") << TFault::UnknownVersion;
    // No byte of the body is given, so the refusal must come from the header's length alone. The
    // largest size still allowed is read in FramesInOneStream.
    QTest::newRow("declared length a byte too large")
        << QByteArray("PVS\x01") + Be32(quint32(MaxHandOverPayload) + 1) << TFault::TooLarge;
    // Read as a signed 32-bit number this length would be -1 and slip under an upper limit.
    QTest::newRow("declared length at its largest") << QByteArray("PVS\x01\xFF\xFF\xFF\xFF") << TFault::TooLarge;
}

void THandOverTest::JudgedBeforeTheBody()
{
    QFETCH(QByteArray, Start);
    QFETCH(TFault, Fault);
    TFrameReader Reader;
    // The refusal must come with the last byte of the row and not sooner. For PVT the first two
    // bytes still match the magic, and the third decides.
    for (qsizetype I = 0; I + 1 < Start.size(); ++I)
        QCOMPARE(Reader.Feed(QByteArrayView(Start).sliced(I, 1)), TResult::NeedMore);
    QCOMPARE(Reader.Feed(QByteArrayView(Start).last(1)), TResult::Malformed);
    QCOMPARE(Reader.Fault(), Fault);

}

void THandOverTest::FramesInOneStream()
{
    // A started and an outcome in one piece, then half of a third frame.
    const QByteArray Started = EncodeHandOver(TStarted {});
    const TOutcome Outcome { TOutcomeKind::NoAnswer, 0, "", "" };
    const QByteArray Third = EncodeHandOver(TStatusRequest {});
    TFrameReader Reader;
    // One call delivers one frame at most. The outcome and the first 5 bytes of the third frame
    // stay in the reader.
    QCOMPARE(Reader.Feed(Started + EncodeHandOver(Outcome) + Third.left(5)), TResult::Frame);
    QVERIFY(std::holds_alternative<TStarted>(Reader.Message()));
    // Feeding nothing moves on to the next frame already held, and Message then gives that one. A
    // caller goes on like this until NeedMore.
    QCOMPARE(Reader.Feed({}), TResult::Frame);
    QVERIFY(Reader.Message() == THandOverMessage(Outcome));
    QCOMPARE(Reader.Feed({}), TResult::NeedMore);
    // The cut frame is kept whole until its other 4 bytes arrive.
    QCOMPARE(Reader.Pending(), 5);
    QCOMPARE(Reader.Feed(Third.sliced(5)), TResult::Frame);
    QVERIFY(std::holds_alternative<TStatusRequest>(Reader.Message()));
    QCOMPARE(Reader.Pending(), 0);

    // The largest frame allowed is read.
    const QByteArray Largest = Frame(0x02,
        Field(1, QByteArray(MaxHandOverPayload - 27, 'x')) + Field(2, "") + List(3, {}) + Flag(4, 0) + Field(5, ""));
    // The 27 bytes held back are the kind byte, five field headers of 5 bytes and the flag's one
    // value: 1 + 25 + 1. This line confirms that sum before the reader is tried.
    QCOMPARE(Largest.size(), HandOverHeaderSize + MaxHandOverPayload);
    QCOMPARE(TFrameReader().Feed(Largest), TResult::Frame);
}

QTEST_GUILESS_MAIN(THandOverTest)
#include "tst_HandOver.moc"
