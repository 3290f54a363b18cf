#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Every message box and input box of the program is asked through this, so
// that the product shows real dialogs and tests answer from a script.
// Texts are always shown as plain text.
class TPrompter {
public:
    virtual ~TPrompter() = default;
    virtual void Information(const QString& Caption, const QString& Text) = 0;
    virtual void Error(const QString& Caption, const QString& Text) = 0;
    enum TQuestionIcon { QuestionMark, Warning };
    // Yes/No question; true for Yes.
    virtual bool Question(const QString& Caption, const QString& Text, bool DefaultNo,
                          TQuestionIcon Icon = QuestionMark) = 0;
    // Input box; false when cancelled, Value holds the answer otherwise.
    // MaxLength above 0 limits what the user can type; a preset Value
    // longer than that is shown whole.
    virtual bool InputBox(const QString& Caption, const QString& Prompt, QString& Value, int MaxLength = 0) = 0;
    // A report with one thing to do about it: Text, then Items under
    // ItemsLabel that the user may tick (none ticked at first), and the
    // buttons OfferButton and "Luk". True for OfferButton; Picked holds the
    // ticked items' places. Where nothing can be shown but boxes, the report
    // is an information box and the offer is declined.
    virtual bool Offer(const QString& Caption, const QString& Text, const QString& OfferButton,
                       const QString& ItemsLabel, const QStringList& Items, QList<int>& Picked)
    {
        (void)OfferButton;
        (void)ItemsLabel;
        (void)Items;
        Picked.clear();
        Information(Caption, Text);
        return false;
    }
};
