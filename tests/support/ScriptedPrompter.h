#pragma once
#include "platform/Prompter.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Answers message boxes from a script and records every box asked, so that no
// test ever blocks on a dialog. An unscripted question is answered with its
// default button; an unscripted input box is cancelled.
class TScriptedPrompter : public TPrompter {
public:
    struct TShown {
        QString Kind; // "Information", "Error", "Question", "InputBox", "Offer"
        QString Caption;
        QString Text;
        bool DefaultNo = false;
        TPrompter::TQuestionIcon Icon = TPrompter::QuestionMark;
        QString Value {};  // an input box's preset text
        int MaxLength = 0; // an input box's limit on typing
        QString OfferButton {}; // an offer's button and the items it lists
        QStringList Items {};
    };

    void Information(const QString& Caption, const QString& Text) override;
    void Error(const QString& Caption, const QString& Text) override;
    bool Question(const QString& Caption, const QString& Text, bool DefaultNo, TQuestionIcon Icon) override;
    bool InputBox(const QString& Caption, const QString& Prompt, QString& Value, int MaxLength = 0) override;
    bool Offer(const QString& Caption, const QString& Text, const QString& OfferButton, const QString& ItemsLabel,
               const QStringList& Items, QList<int>& Picked) override;

    QList<bool> Answers;        // consumed by Question, front first
    QStringList InputAnswers;   // consumed by InputBox, front first
    // Consumed by Offer, front first: the items to tick, or nullopt to
    // close. An unscripted offer is closed.
    QList<std::optional<QList<int>>> OfferAnswers;
    QList<TShown> Shown;

    QStringList Texts(const QString& Kind) const;
    // Runs while a box is "open", for tests of what happens meanwhile.
    std::function<void()> WhileOpen;
};
