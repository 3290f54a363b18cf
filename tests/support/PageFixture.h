#pragma once
// A page of the main window without the window around it: a host that
// records what the page asks of the window, and an account whose requests
// are recorded instead of sent (support/RecordingAccount.h).
#include "platform/PageHost.h"
#include "support/RecordingAccount.h"
#include <QDialog>
#include <functional>
#include <memory>

class TFakeHost : public TPageHost {
public:
    TFakeHost(TPrompter& Prompter, QWidget* Window, std::function<QDateTime()> Clock);

    void ShowStatus(const AnsiString& Text, int Colour, int Seconds, bool Log) override;
    void WriteLog(const AnsiString& Text) override;
    void Announce(const AnsiString& Text) override { FAnnouncements << Text; }
    TPrompter& Prompter() override { return FPrompter; }
    QDateTime Now() const override { return FClock(); }
    int ExecDialog(QDialog& Dialog) override { return FDialogRunner ? FDialogRunner(Dialog) : int(QDialog::Rejected); }
    QWidget* DialogParent() override { return FWindow; }

    // How a dialog is answered; without one every dialog is cancelled.
    void SetDialogRunner(std::function<int(QDialog&)> Runner) { FDialogRunner = std::move(Runner); }
    // Every status text the page showed, and every line it wrote to the
    // activity log (a status shown with Log included).
    const QList<AnsiString>& Statuses() const { return FStatuses; }
    const QList<AnsiString>& LogLines() const { return FLogLines; }
    // Every text the page had said to a screen reader.
    const QList<AnsiString>& Announcements() const { return FAnnouncements; }

private:
    TPrompter& FPrompter;
    QWidget* FWindow;
    std::function<QDateTime()> FClock;
    std::function<int(QDialog&)> FDialogRunner;
    QList<AnsiString> FStatuses;
    QList<AnsiString> FLogLines;
    QList<AnsiString> FAnnouncements;
};
