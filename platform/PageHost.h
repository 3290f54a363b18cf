#pragma once
// What a page of the main window may ask of the window around it. A page
// gets this when it is made and reaches the rest of the program only
// through it, through the objects handed to it and through signals; a test
// hands in a fake that records what the page asked for.
#include "platform/AnsiText.h"
#include <QDateTime>
#include <QObject>

class QDialog;
class QWidget;
class TPrompter;

class TPageHost {
public:
    // The status line: colour 1 red, 2 green (0 keeps the colour); after
    // Seconds it returns to "Klar" while logged on; Log also writes the
    // text to the activity log.
    virtual void ShowStatus(const AnsiString& Text, int Colour, int Seconds, bool Log) = 0;
    // One line of the activity log ("Log.txt").
    virtual void WriteLog(const AnsiString& Text) = 0;
    // Says Text to a screen reader once, wherever the focus is: an outcome
    // the user waits for and would otherwise have to go and look for. A
    // host without a reader to tell says nothing.
    virtual void Announce(const AnsiString& Text) { (void)Text; }
    // Every message and input box.
    virtual TPrompter& Prompter() = 0;
    // Now, by the program's clock.
    virtual QDateTime Now() const = 0;
    // Shows a dialog modally and gives its result.
    virtual int ExecDialog(QDialog& Dialog) = 0;
    // The window a dialog belongs to.
    virtual QWidget* DialogParent() = 0;

protected:
    ~TPageHost() = default;
};
