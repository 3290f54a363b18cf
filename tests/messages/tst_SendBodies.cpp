// The request bodies recorded before messages could hold fields
// (tests/messages/fixtures/send-bodies, written by record_send_bodies from
// the inputs in SendBodyCases.h). A text without a field, braces or not,
// must still go out as those very bytes when it goes the way of a personal
// message: recipient fields, grouping, rendering, the body, the credentials.
#include "SendBodyCases.h"
#include "messages/PersonalText.h"
#include "platform/Errors.h"
#include <QFile>
#include <QtTest>

namespace {

QByteArray Recorded(const SendBodies::TCase& Case, bool Scheduled)
{
    QFile File(SourceDir() + "/tests/messages/fixtures/send-bodies/" + SendBodies::FileName(Case, Scheduled));
    if (!File.open(QIODevice::ReadOnly))
        return {};
    return File.readAll();
}

} // namespace

class TSendBodiesTest : public QObject {
    Q_OBJECT
private slots:
    void Bodies_data();
    void Bodies();
};

void TSendBodiesTest::Bodies_data()
{
    QTest::addColumn<int>("Case");
    QTest::addColumn<bool>("Scheduled");
    const QList<SendBodies::TCase> Cases = SendBodies::Cases();
    for (int I = 0; I < Cases.size(); ++I)
        for (const bool Scheduled : { false, true })
            QTest::addRow("%s-%s", Cases[I].Name, Scheduled ? "schedule" : "send") << I << Scheduled;
}

void TSendBodiesTest::Bodies()
{
    QFETCH(int, Case);
    QFETCH(bool, Scheduled);
    const SendBodies::TCase C = SendBodies::Cases().at(Case);
    const QByteArray Expected = Recorded(C, Scheduled);
    QVERIFY2(!Expected.isEmpty(), "the recorded body is missing");

    TAddressBook Book;
    SendBodies::FillBook(C, Book);
    SendBodies::TBodyMaker Maker;
    const TSendInput Typed = SendBodies::Input(C, Book, Scheduled);
    // The way a send went before fields: still the recorded bytes.
    QCOMPARE(Maker.Whole(Typed), Expected);

    const TPersonalText Text(C.Text);
    QCOMPARE(Text.HasFields(), C.Kind != SendBodies::NoField);
    QCOMPARE(Text.UnknownFields().isEmpty(), C.Kind != SendBodies::UnknownField);
    const QList<TRecipientFields> Fields = RecipientFields(BuildRecipients(C.Extra, Book));
    if (C.Kind == SendBodies::UnknownField) {
        QVERIFY_THROWS_EXCEPTION(EPvError, PersonalSends(Typed, Text, Fields));
        return;
    }
    const QList<TSendInput> Sends = PersonalSends(Typed, Text, Fields);
    if (C.Kind == SendBodies::NoField) {
        QCOMPARE(Sends.size(), 1);
        QCOMPARE(Maker.Whole(Sends.first()), Expected);
        return;
    }

    // A text that holds fields now: each text its own, every recipient once.
    QVERIFY(Sends.size() > 1);
    qsizetype Entries = 0;
    for (const TSendInput& S : Sends) {
        QVERIFY(!S.Text.contains('{'));
        QVERIFY(Maker.Whole(S) != Expected);
        Entries += S.Entries.size();
    }
    QCOMPARE(Entries, Typed.Entries.size());
}

QTEST_GUILESS_MAIN(TSendBodiesTest)
#include "tst_SendBodies.moc"
