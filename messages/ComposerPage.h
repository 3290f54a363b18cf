#pragma once
// The composer, the right half of "Send SMS": the sender number, the time
// to send at, a standard message to start from, the message and its
// figures (characters, messages, price), and sending. The recipients come
// from the address book page; the account sends and answers.
#include "platform/AnsiText.h"
#include <QList>
#include <QObject>
#include <QRect>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QWidget;
class TAccount;
class TIniFile;
class TPageHost;

class TComposerPage : public QObject {
    Q_OBJECT
public:
    // SentFileName is "SendteSMS.txt", where every message sent is recorded.
    TComposerPage(QWidget* Area, TPageHost& Host, TAccount& Account, const TIniFile& Settings,
                  TIniFile& StdTexts, const QString& SentFileName, QObject* Parent);

    // Start-up: the pickers at now, the figures of an empty message.
    void FormCreate();
    // The recipients changed: their entries as they are sent, and how many
    // are domestic and foreign.
    void SetRecipients(const QList<AnsiString>& Entries, int Domestic, int Foreign);
    // The standard messages' names, as the picker offers them.
    void SetStandardMessageNames(const QStringList& Names);

    // The figures for a message of Count characters (the memo's change
    // handler counts them).
    void SetCharCount(int Count);
    void MemoBeskedTekstChange();
    void UpdateMessageInfo();
    void CheckSendSenereClick();
    void ComboBoxStandardBeskederClick();
    void BtnSendSMSClick();
    void HandleSendOutcome(const AnsiString& Result);
    void LogSentMessage();

    int CharCount() const { return FCharCount; }
    int MessageCount() const { return FMessageCount; }
    int DomesticCount() const { return FDomesticCount; }
    int ForeignCount() const { return FForeignCount; }

signals:
    // A message was added to "SendteSMS.txt".
    void MessageRecorded();

private:
    // Sizes the figures to their texts and places them in their row.
    void PlaceFigures();
    void FillSenderNumbers();
    TPageHost& FHost;
    TAccount& FAccount;
    const TIniFile& FSettings;
    TIniFile& FStdTexts;
    QString FSentFileName;
    QComboBox* ComboBoxFraNummer;
    QCheckBox* CheckSendSenere;
    QDateEdit* SenereDate;
    QTimeEdit* SenereTime;
    QComboBox* ComboBoxStandardBeskeder;
    QPlainTextEdit* MemoBeskedTekst;
    QLabel* LabelxTegn;
    QLabel* LabelxBeskeder;
    QLabel* LabelPris;
    QPushButton* BtnSendSMS;
    QRect FFigureRow;
    int FFigureMiddleX = 0;
    int FCharCount = 0;
    int FDomesticCount = 0;
    int FForeignCount = 0;
    int FMessageCount = 0;
    QList<AnsiString> FRecipientEntries;
};
