/*
 * Each box is recorded in Shown first, then takes its answer from the front of its own queue.
 * Where WhileOpen is run, it comes between the two, so it can look at the box and still add the
 * answer.
 */
#include "support/ScriptedPrompter.h"

void TScriptedPrompter::Information(const QString& Caption, const QString& Text)
{
    Shown.append({"Information", Caption, Text, false});
    if (WhileOpen) WhileOpen();
}

void TScriptedPrompter::Error(const QString& Caption, const QString& Text)
{
    Shown.append({"Error", Caption, Text, false});
    if (WhileOpen) WhileOpen();
}

bool TScriptedPrompter::Question(const QString& Caption, const QString& Text, bool DefaultNo, TQuestionIcon Icon)
{
    Shown.append({"Question", Caption, Text, DefaultNo, Icon});
    if (WhileOpen) WhileOpen();
    // DefaultNo true gives false, the No button.
    if (Answers.isEmpty()) return !DefaultNo;
    return Answers.takeFirst();
}

bool TScriptedPrompter::InputBox(const QString& Caption, const QString& Prompt, QString& Value, int MaxLength)
{
    Shown.append({"InputBox", Caption, Prompt, false});
    // Kept before Value is overwritten, so that Shown holds the preset text, not the answer.
    Shown.last().Value = Value;
    Shown.last().MaxLength = MaxLength;
    if (InputAnswers.isEmpty()) return false;
    Value = InputAnswers.takeFirst();
    return true;
}

bool TScriptedPrompter::Offer(const QString& Caption, const QString& Text, const QString& OfferButton,
                              const QString& ItemsLabel, const QStringList& Items, QList<int>& Picked)
{
    (void)ItemsLabel;
    Shown.append({"Offer", Caption, Text, false});
    Shown.last().OfferButton = OfferButton;
    Shown.last().Items = Items;
    if (WhileOpen) WhileOpen();
    // Cleared first, so that a closed offer leaves no old picks behind.
    Picked.clear();
    if (OfferAnswers.isEmpty()) return false;
    const std::optional<QList<int>> Answer = OfferAnswers.takeFirst();
    // A nullopt is used up and closes the offer; an empty list accepts it with nothing ticked.
    if (!Answer) return false;
    Picked = *Answer;
    return true;
}

QStringList TScriptedPrompter::Texts(const QString& Kind) const
{
    QStringList Result;
    for (const TShown& S : Shown)
        if (S.Kind == Kind) Result << S.Text;
    return Result;
}
