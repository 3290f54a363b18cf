// Envelope, result extraction, debug-log masking, request templates and the
// XML text operations: plain text, no server.
#include "service/DebugLog.h"
#include "service/SoapTransport.h"
#include "service/Templates.h"
#include "service/XmlText.h"
#include <QtTest>

// Table-driven tests of the text steps a request and its answer pass through: a template is filled
// by SetElementText, wrapped by SoapEnvelope and logged by DebugLogEntry; the answer is cut out by
// ExtractResult, its fields are read by GetElementText and its texts are made readable by
// DecodeServiceText. The functions work on bytes and plain tag searches, not on a parsed XML tree,
// and many rows pin what follows from that.
class TServiceTextTest : public QObject {
    Q_OBJECT
private slots:
    void getElementText_data();
    void getElementText();
    void setElementText_data();
    void setElementText();
    void xmlEscape_data();
    void xmlEscape();
    void xmlUnescape_data();
    void xmlUnescape();
    void escapeRoundTrip();
    void decodeServiceText_data();
    void decodeServiceText();
    void extractResult_data();
    void extractResult();
    void envelope();
    void templates_data();
    void templates();
    void debugLog_data();
    void debugLog();
};

// The result is what lies between the first literal opening tag and the first closing tag after
// it. A missing tag and an empty element both give an empty result, so callers cannot tell them
// apart by it.
void TServiceTextTest::getElementText_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Tag");
    QTest::addColumn<QByteArray>("Expected");
    QTest::newRow("simple") << QByteArray("<a><b>x</b></a>") << QByteArray("<b>") << QByteArray("x");
    QTest::newRow("twice: first wins") << QByteArray("<b>1</b><b>2</b>") << QByteArray("<b>") << QByteArray("1");
    // Nesting is not counted: the first closing tag ends the element, though it belongs to the
    // inner one.
    QTest::newRow("nested same name") << QByteArray("<b>1<b>2</b>3</b>") << QByteArray("<b>") << QByteArray("1<b>2");
    QTest::newRow("self-closing not matched") << QByteArray("<b />") << QByteArray("<b>") << QByteArray("");
    QTest::newRow("closing missing") << QByteArray("<b>x") << QByteArray("<b>") << QByteArray("");
    QTest::newRow("missing") << QByteArray("abc") << QByteArray("<b>") << QByteArray("");
    QTest::newRow("case-sensitive") << QByteArray("<B>x</B>") << QByteArray("<b>") << QByteArray("");
    QTest::newRow("closing before opening: searched from content") << QByteArray("</b><b>x</b>") << QByteArray("<b>")
                                                                     << QByteArray("x");
    QTest::newRow("empty element") << QByteArray("<b></b>") << QByteArray("<b>") << QByteArray("");
    QTest::newRow("empty text") << QByteArray("") << QByteArray("<b>") << QByteArray("");
    // The content comes back as it stands in the text. Turning entities or UTF-8 into readable
    // text is a separate step for the caller.
    QTest::newRow("entities stay") << QByteArray("<ErrorString>a &amp; b</ErrorString>") << QByteArray("<ErrorString>")
                                   << QByteArray("a &amp; b");
    QTest::newRow("bytes above 127") << QByteArray("<FirstName>S\xc3\xb8ren</FirstName>") << QByteArray("<FirstName>")
                                     << QByteArray("S\xc3\xb8ren");
    QTest::newRow("ResultCode") << QByteArray("<ResultCode>0</ResultCode><ErrorString />") << QByteArray("<ResultCode>")
                                << QByteArray("0");
}

void TServiceTextTest::getElementText()
{
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Tag);
    QFETCH(QByteArray, Expected);
    QCOMPARE(GetElementText(Text, Tag), Expected);
}

// The text is changed only if both tags are present; otherwise it stays as it was, with no sign of
// failure to the caller.
void TServiceTextTest::setElementText_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Tag");
    QTest::addColumn<QByteArray>("Value");
    QTest::addColumn<QByteArray>("Expected");
    // The expected text is made from the template itself with an independent replace, so the row
    // shows that everything outside smscontents is kept.
    const QByteArray Send = SendMessageTemplate();
    QByteArray SendFilled = Send;
    SendFilled.replace("<smscontents>string</smscontents>", "<smscontents>Hej</smscontents>");
    QTest::newRow("smscontents replaces string") << Send << QByteArray("<smscontents>") << QByteArray("Hej") << SendFilled;
    QTest::newRow("missing tag") << QByteArray("<a></a>") << QByteArray("<b>") << QByteArray("v") << QByteArray("<a></a>");
    QTest::newRow("missing closing") << QByteArray("<b>x") << QByteArray("<b>") << QByteArray("v") << QByteArray("<b>x");
    QTest::newRow("empty element") << QByteArray("<b></b>") << QByteArray("<b>") << QByteArray("v") << QByteArray("<b>v</b>");
    QTest::newRow("first only") << QByteArray("<b>1</b><b>2</b>") << QByteArray("<b>") << QByteArray("v")
                                << QByteArray("<b>v</b><b>2</b>");
    QTest::newRow("empty value") << QByteArray("<b>xyz</b>") << QByteArray("<b>") << QByteArray("") << QByteArray("<b></b>");
    // Here the first closing tag stands before the content, so there is no old content to remove
    // and y is put in front of x. GetElementText looks for the closing tag from the content
    // onwards and would find x in the same text.
    QTest::newRow("closing before opening: nothing removed") << QByteArray("</b><b>x</b>") << QByteArray("<b>")
                                                             << QByteArray("y") << QByteArray("</b><b>yx</b>");
    // Markup goes in raw, which lets callers insert child elements such as the string entries of
    // smsTo. User text therefore has to go through XmlEscape first.
    QTest::newRow("value unchanged, no escaping") << QByteArray("<b></b>") << QByteArray("<b>") << QByteArray("<i>&")
                                                  << QByteArray("<b><i>&</b>");
    QTest::newRow("spaces kept") << QByteArray("<cellphone></cellphone>") << QByteArray("<cellphone>")
                                 << QByteArray(" 2020 ") << QByteArray("<cellphone> 2020 </cellphone>");
}

void TServiceTextTest::setElementText()
{
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Tag);
    QFETCH(QByteArray, Value);
    QFETCH(QByteArray, Expected);
    // The tag comes first here and the text is changed in place, whereas GetElementText takes the
    // text first and returns a copy of the content.
    SetElementText(Tag, Text, Value);
    QCOMPARE(Text, Expected);
}

void TServiceTextTest::xmlEscape_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Expected");
    QTest::newRow("all five") << QByteArray("a&b<c>d'e\"f") << QByteArray("a&amp;b&lt;c&gt;d&apos;e&quot;f");
    // Escaping is not idempotent, so a value must be escaped exactly once on its way into a
    // request.
    QTest::newRow("already escaped escapes again") << QByteArray("&lt;") << QByteArray("&amp;lt;");
    QTest::newRow("bytes above 127 and line breaks unchanged") << QByteArray("\xe6\xf8\xe5\r\n\t") << QByteArray("\xe6\xf8\xe5\r\n\t");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
}

void TServiceTextTest::xmlEscape()
{
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Expected);
    QCOMPARE(XmlEscape(Text), Expected);
}

// Covers the five named entities and numeric references. Whatever is not a complete, known
// reference stays in the text byte for byte, so plain text with ampersands survives.
void TServiceTextTest::xmlUnescape_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Expected");
    QTest::newRow("five") << QByteArray("&amp;&lt;&gt;&apos;&quot;") << QByteArray("&<>'\"");
    // XML itself knows only the lower-case names; the capitals are accepted in addition.
    QTest::newRow("capitals") << QByteArray("&AMP;&LT;&GT;&APOS;&QUOT;") << QByteArray("&<>'\"");
    QTest::newRow("mixed case") << QByteArray("&Amp;&lT;") << QByteArray("&<");
    // A replaced character is not looked at again: &amp; turns into an ampersand and the lt;
    // behind it stays text. Replacing the entities one after another over the whole text could
    // wrongly yield a bare < here.
    QTest::newRow("one pass") << QByteArray("&amp;lt;") << QByteArray("&lt;");
    QTest::newRow("lone ampersand") << QByteArray("a & b") << QByteArray("a & b");
    QTest::newRow("trailing ampersand") << QByteArray("ab&") << QByteArray("ab&");
    // Numeric references as the service writes them, into code page 1252.
    QTest::newRow("numeric, decimal and hexadecimal")
        << QByteArray("S&#248;ren &#xC6;r&#XF8; &#xe5;") << QByteArray("S\xF8ren \xC6r\xF8 \xE5");
    QTest::newRow("numeric markup characters") << QByteArray("&#60;&#x3C;&#38;") << QByteArray("<<&");
    // The euro sign is U+20AC, decimal 8364, but byte 0x80 in code page 1252. The code point thus
    // has to be mapped; cutting it to its low byte would give 0xAC.
    QTest::newRow("numeric euro sign") << QByteArray("&#8364;&#x20AC;") << QByteArray("\x80\x80");
    // Any number of leading zeros is allowed, so the length of the digits says nothing about the
    // size of the value. The expected literal is split because A is a hex digit and would join the
    // \xF8 escape.
    QTest::newRow("numeric leading zeros") << QByteArray("&#00000248;&#x00000041;") << QByteArray("\xF8" "A");
    QTest::newRow("numeric tab and line breaks") << QByteArray("a&#9;b&#13;&#10;c") << QByteArray("a\tb\r\nc");
    QTest::newRow("numeric result never read again") << QByteArray("&#38;lt;&#38;#60;") << QByteArray("&lt;&#60;");
    // A valid character without a place in code page 1252 becomes one question mark.
    QTest::newRow("numeric outside the code page") << QByteArray("&#322;ukasz &#x1F600;") << QByteArray("?ukasz ?");
    // Nine references, nine question marks: control characters, both ends of the surrogate range,
    // two noncharacters, and the first value past Unicode in both notations, since 0x110000 is
    // 1114112.
    QTest::newRow("numeric no character at all")
        << QByteArray("&#0;&#1;&#x1F;&#xD800;&#xDFFF;&#xFFFE;&#xFFFF;&#x110000;&#1114112;")
        << QByteArray("?????????");
    // The digits overflow any ordinary integer type. The hexadecimal number ends in 41, so a value
    // that wrapped and lost its upper bytes would show up as the letter A.
    QTest::newRow("numeric far too large")
        << QByteArray("&#99999999999999999999999999;&#xFFFFFFFFFFFFFFFFFFFF41;") << QByteArray("??");
    QTest::newRow("numeric last code point") << QByteArray("&#x10FFFF;&#1114111;") << QByteArray("??");
    // Each piece lacks something a reference needs, such as digits, the semicolon or a valid
    // digit, and stays as written. A bad reference is thus kept, while a well-formed one with an
    // impossible value becomes a question mark.
    QTest::newRow("not numeric references")
        << QByteArray("&#;&#x;&#248&# 248;&#24a;&#x-1;&#-1;&#xG;&#") << QByteArray("&#;&#x;&#248&# 248;&#24a;&#x-1;&#-1;&#xG;&#");
    QTest::newRow("other names stay") << QByteArray("&nbsp;&oslash;") << QByteArray("&nbsp;&oslash;");
    QTest::newRow("no semicolon") << QByteArray("&amp x") << QByteArray("&amp x");
    // The first ampersand starts no entity and stays; the search has to resume at the very next
    // byte to catch the second.
    QTest::newRow("double ampersand") << QByteArray("&&amp;") << QByteArray("&&");
    // UTF-8 bytes pass through unchanged although numeric references come out in code page 1252.
    // Text that may hold both goes through DecodeServiceText, which brings them to one encoding.
    QTest::newRow("bytes above 127") << QByteArray("S\xc3\xb8ren &amp; \xc3\x86") << QByteArray("S\xc3\xb8ren & \xc3\x86");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
}

void TServiceTextTest::xmlUnescape()
{
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Expected);
    QCOMPARE(XmlUnescape(Text), Expected);
}

void TServiceTextTest::escapeRoundTrip()
{
    // Text that already looks like an entity must survive: it travels as &amp;lt; and one pass of
    // unescaping gives back &lt;.
    QCOMPARE(XmlUnescape(XmlEscape("&lt;")), QByteArray("&lt;"));
    const QByteArray All("<a href='x'>\"&amp;\"</a>\xff");
    QCOMPARE(XmlUnescape(XmlEscape(All)), All);
}

// What the user reads of a refusal or an error: UTF-8 and references alike.
void TServiceTextTest::decodeServiceText_data()
{
    QTest::addColumn<QByteArray>("Raw");
    QTest::addColumn<QByteArray>("Expected");
    // The two UTF-8 bytes C3 B8 become the single byte F8, and C3 85 becomes C5, next to the
    // entity being resolved.
    QTest::newRow("UTF-8 and named") << QByteArray("S\xC3\xB8ren &amp; \xC3\x85se") << QByteArray("S\xF8ren & \xC5se");
    QTest::newRow("numeric") << QByteArray("Ugyldigt modtagernummer: &#248;&#xE6;&#229;") << QByteArray("Ugyldigt modtagernummer: \xF8\xE6\xE5");
    // Both spell U+0141, once as a reference and once as two UTF-8 bytes. Each gives one question
    // mark, so the replacement counts characters, not bytes.
    QTest::newRow("numeric and UTF-8 outside the code page") << QByteArray("&#x141;\xC5\x81") << QByteArray("??");
}

void TServiceTextTest::decodeServiceText()
{
    QFETCH(QByteArray, Raw);
    QFETCH(QByteArray, Expected);
    QCOMPARE(DecodeServiceText(Raw), Expected);
}

// Three outcomes are kept apart: the raw content when the opening tag is found, an empty result
// for the self-closing form, and ERR2 when neither spelling occurs. The tag is matched literally,
// so attributes or another case count as missing.
void TServiceTextTest::extractResult_data()
{
    QTest::addColumn<QByteArray>("Answer");
    QTest::addColumn<QByteArray>("Tag");
    QTest::addColumn<QByteArray>("Expected");
    const QByteArray H = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope><soap:Body><LoginResponse xmlns=\"x\">";
    const QByteArray T = "</LoginResponse></soap:Body></soap:Envelope>";
    const QByteArray Tag = "<LoginResult>";
    QTest::newRow("text") << H + "<LoginResult>Nej</LoginResult>" + T << Tag << QByteArray("Nej");
    QTest::newRow("empty element") << H + "<LoginResult></LoginResult>" + T << Tag << QByteArray("");
    QTest::newRow("self-closing") << H + "<LoginResult />" + T << Tag << QByteArray("");
    // Only the spelling with a space before the slash is recognised as an empty result.
    QTest::newRow("self-closing without space") << H + "<LoginResult/>" + T << Tag << QByteArray("ERR2");
    QTest::newRow("missing") << H + T << Tag << QByteArray("ERR2");
    QTest::newRow("empty answer") << QByteArray("") << Tag << QByteArray("ERR2");
    QTest::newRow("attributes") << H + "<LoginResult xsi:type=\"xsd:string\">x</LoginResult>" + T << Tag << QByteArray("ERR2");
    QTest::newRow("lower case") << H + "<loginresult>x</loginresult>" + T << Tag << QByteArray("ERR2");
    // Once the opening tag has been found, a missing closing tag gives an empty result and not
    // ERR2.
    QTest::newRow("no closing tag") << QByteArray("<GetBalanceResult>12.5") << QByteArray("<GetBalanceResult>") << QByteArray("");
    QTest::newRow("closing before opening") << QByteArray("</R><R>x</R>") << QByteArray("<R>") << QByteArray("");
    // The opening tag is searched for first, wherever it stands; the self-closing form matters
    // only if there is none.
    QTest::newRow("opening wins over self-closing") << QByteArray("<R /><R>x</R>") << QByteArray("<R>") << QByteArray("x");
    QTest::newRow("first occurrence") << QByteArray("<R>1</R><R>2</R>") << QByteArray("<R>") << QByteArray("1");
    QTest::newRow("children stay raw") << QByteArray("<R><DomesticPrice>0.29</DomesticPrice></R>") << QByteArray("<R>")
                                       << QByteArray("<DomesticPrice>0.29</DomesticPrice>");
    QTest::newRow("hostile text unchanged") << QByteArray("<R>&amp;<b>x</b>&lt;\xc3\xa6\xf8\xff\x01</R>") << QByteArray("<R>")
                                            << QByteArray("&amp;<b>x</b>&lt;\xc3\xa6\xf8\xff\x01");
    QTest::newRow("result text ERR") << QByteArray("<R>ERR</R>") << QByteArray("<R>") << QByteArray("ERR");
    QTest::newRow("spaces not trimmed") << QByteArray("<R> 1 </R>") << QByteArray("<R>") << QByteArray(" 1 ");
}

void TServiceTextTest::extractResult()
{
    QFETCH(QByteArray, Answer);
    QFETCH(QByteArray, Tag);
    QFETCH(QByteArray, Expected);
    QCOMPARE(ExtractResult(Answer, Tag), Expected);
}

// Pins the exact bytes around a request body. The sizes are checked as well as the text, since the
// length of the envelope is sent along as Content-Length.
void TServiceTextTest::envelope()
{
    const QByteArray Head = SoapEnvelopeHead();
    QCOMPARE(Head.size(), 222);
    QCOMPARE(Head, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
                              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                              "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"));
    QCOMPARE(SoapEnvelopeTail(), QByteArray("</soap12:Body></soap12:Envelope>"));
    QCOMPARE(SoapEnvelopeTail().size(), 32);
    const QByteArray Body = LoginTemplate();
    QCOMPARE(SoapEnvelope(Body), Head + Body + SoapEnvelopeTail());
    // The explicit length 3 keeps the zero byte in the body. Were the body handled as a C string,
    // it would end after the a and the total would be 255 instead of 257.
    QCOMPARE(SoapEnvelope(QByteArray("a\0b", 3)).size(), 222 + 3 + 32);
}

// The templates are compared whole, so the order of the elements is pinned too. Credentials and
// message fields are later filled in by tag name, which needs each pair of tags to be present.
void TServiceTextTest::templates_data()
{
    QTest::addColumn<QByteArray>("Actual");
    QTest::addColumn<QByteArray>("Expected");
    const QByteArray Ns = ServiceNamespace();
    QTest::newRow("Login") << LoginTemplate()
                           << "<Login xmlns=\"" + Ns + "\"><cellphone></cellphone><password></password></Login>";
    QTest::newRow("GetBalance") << GetBalanceTemplate()
                                << "<GetBalance xmlns=\"" + Ns + "\"><cellphone></cellphone><password></password></GetBalance>";
    QTest::newRow("GetPricePlan") << GetPricePlanTemplate()
                                  << "<GetPricePlan xmlns=\"" + Ns
                                         + "\"><cellphone></cellphone><password></password></GetPricePlan>";
    QTest::newRow("GetRemoteContacts") << GetRemoteContactsTemplate()
                                       << "<GetRemoteContacts xmlns=\"" + Ns
                                              + "\"><cellphone></cellphone><password></password></GetRemoteContacts>";
    // This template holds the word string as its message text, while ScheduleMessage starts with
    // an empty element. SetElementText replaces it, but a send whose text is not filled in would
    // carry the word.
    QTest::newRow("SendMessage") << SendMessageTemplate()
                                 << "<SendMessage xmlns=\"" + Ns
                                        + "\"><cellphone></cellphone><password></password><smsTo></smsTo>"
                                          "<smscontents>string</smscontents><fromNumber></fromNumber></SendMessage>";
    QTest::newRow("ScheduleMessage") << ScheduleMessageTemplate()
                                     << "<ScheduleMessage xmlns=\"" + Ns
                                            + "\"><cellphone></cellphone><password></password><smsTo></smsTo>"
                                              "<smscontents></smscontents><fromNumber></fromNumber><sendDate></sendDate>"
                                              "</ScheduleMessage>";
}

void TServiceTextTest::templates()
{
    QFETCH(QByteArray, Actual);
    QFETCH(QByteArray, Expected);
    QCOMPARE(Actual, Expected);
    QVERIFY(ServiceNamespace().endsWith('/'));
    QVERIFY(!Actual.contains('\n'));
}

void TServiceTextTest::debugLog_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<bool>("Outgoing");
    QTest::addColumn<QByteArray>("Expected");
    const QByteArray S = "15-12-2026 10:11:12: ";
    QByteArray Login = LoginTemplate();
    SetElementText("<cellphone>", Login, "20202020");
    // The password element holds a value of 32 hex digits here, the length of an MD5 digest.
    SetElementText("<password>", Login, "0123456789abcdef0123456789abcdef");
    QByteArray Masked = LoginTemplate();
    SetElementText("<cellphone>", Masked, "xxx");
    SetElementText("<password>", Masked, "xxx");
    QTest::newRow("outgoing masked") << Login << true << S + "Sender: " + Masked;
    // An empty number or password is logged as xxx as well, so the entry does not show whether the
    // fields were filled.
    QTest::newRow("outgoing empty credentials masked too") << LoginTemplate() << true << S + "Sender: " + Masked;
    QTest::newRow("outgoing without tags") << QByteArray("<x>1</x>") << true << S + "Sender: <x>1</x>";
    // Masking replaces what stands between a pair of tags; with no closing tag there is no such
    // content and the text is logged as it is.
    QTest::newRow("outgoing without closing tag") << QByteArray("<cellphone>2020") << true << S + "Sender: <cellphone>2020";
    QTest::newRow("incoming never masked") << Login << false << S + "Modtager: " + Login;
    QTest::newRow("incoming empty") << QByteArray() << false << S + "Modtager: ";
}

void TServiceTextTest::debugLog()
{
    QFETCH(QByteArray, Text);
    QFETCH(bool, Outgoing);
    QFETCH(QByteArray, Expected);
    // QByteArray shares its data until one copy is written to, so Before keeps the old bytes even
    // if the call were to change Text.
    const QByteArray Before = Text;
    QCOMPARE(DebugLogEntry("15-12-2026 10:11:12: ", Text, Outgoing), Expected);
    QCOMPARE(Text, Before); // the request that is sent is not affected
}

QTEST_GUILESS_MAIN(TServiceTextTest)
#include "tst_ServiceText.moc"
