// The product's message boxes as the user sees them: the caption whole in
// the title bar, and the text selectable for copying.
#include "platform/QtPrompter.h"
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

class TstQtPrompter : public QObject {
    Q_OBJECT
private slots:
    // A box sizes itself to its text; under a short text a long caption
    // would be cut in the title bar. Every box leaves room for its caption
    // in a bold title font beside a title bar's icon and three buttons, each
    // taken as wide as one and a half lines of that font.
    void CaptionShownWhole_data()
    {
        QTest::addColumn<QString>("Caption");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("Icon");
        QTest::newRow("send confirmation") << QString::fromUtf8("Bekræft SMS afsendelse") << "Vil du sende SMS"
                                           << int(QMessageBox::Question);
        QTest::newRow("question") << QString::fromUtf8("Spørgsmål") << "Vil du slette hele loggen?"
                                  << int(QMessageBox::Question);
        QTest::newRow("error") << "Pelko Vivozav" << "Fejl." << int(QMessageBox::Critical);
        QTest::newRow("information") << "Information" << "Opsætning er gemt." << int(QMessageBox::Information);
    }
    void CaptionShownWhole()
    {
        QFETCH(QString, Caption);
        QFETCH(QString, Text);
        QFETCH(int, Icon);
        const auto Box = PrompterBox(nullptr, QMessageBox::Icon(Icon), Caption, Text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        Box->show();
        QVERIFY(QTest::qWaitForWindowExposed(Box.get()));
        QFont Title = QApplication::font("QMdiSubWindowTitleBar");
        Title.setBold(true);
        const QFontMetrics Metrics(Title);
        const int Need = Metrics.horizontalAdvance(Caption) + 4 * (Metrics.height() * 3 / 2);
        QVERIFY2(Box->width() >= Need, qPrintable(QString("%1 px wide, the caption needs %2").arg(Box->width()).arg(Need)));
        QCOMPARE(Box->windowTitle(), Caption);
        QCOMPARE(Box->text(), Text);
        QCOMPARE(Box->textFormat(), Qt::PlainText);
        QVERIFY(Box->textInteractionFlags() & Qt::TextSelectableByMouse);
        Box->hide();
    }

    // An offer lists what may be added, none of it ticked, and Enter closes
    // it: spending again is never what a stray key does.
    void OfferTicksNothingAndEnterCloses()
    {
        const auto Box = OfferDialog(nullptr, "Afsendelse afsluttet", "8 af 10 sendt.", "Send igen til 1 modtager",
                                     "Send også igen til:", {"11111111 (intet svar)", "22222222 (intet svar)"});
        auto* List = Box->findChild<QListWidget*>("OfferItems");
        QVERIFY(List);
        QCOMPARE(List->count(), 2);
        QCOMPARE(List->accessibleName(), QString("Send også igen til:"));
        for (int I = 0; I < List->count(); ++I) QCOMPARE(List->item(I)->checkState(), Qt::Unchecked);
        QVERIFY(Box->findChild<QPushButton*>("OfferClose")->isDefault());
        QVERIFY(!Box->findChild<QPushButton*>("OfferAccept")->isDefault());
        QCOMPARE(Box->findChild<QLabel*>("OfferText")->textFormat(), Qt::PlainText);
        Box->show();
        QVERIFY(QTest::qWaitForWindowExposed(Box.get()));
        QTest::keyClick(Box.get(), Qt::Key_Return);
        QCOMPARE(Box->result(), int(QDialog::Rejected));
        // Nothing to pick: no list at all.
        QVERIFY(!OfferDialog(nullptr, "A", "B", "C", "D", {})->findChild<QListWidget*>("OfferItems"));
    }
};

QTEST_MAIN(TstQtPrompter)
#include "tst_QtPrompter.moc"
