#pragma once
#include "platform/Prompter.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Answers message boxes from a script and records every box asked, so that no
// test ever blocks on a dialog. An unscripted question is answered with its
// default button; an unscripted input box is cancelled.
class TScriptedPrompter : public TPrompter {
public:
    struct TShown {
        QString Kind; // "Information", "Error", "Question", "InputBox"
        QString Caption;
        QString Text;
        bool DefaultNo = false;
        TPrompter::TQuestionIcon Icon = TPrompter::QuestionMark;
        QString Value {};  // an input box's preset text
        int MaxLength = 0; // an input box's limit on typing
    };

    void Information(const QString& Caption, const QString& Text) override;
    void Error(const QString& Caption, const QString& Text) override;
    bool Question(const QString& Caption, const QString& Text, bool DefaultNo, TQuestionIcon Icon) override;
    bool InputBox(const QString& Caption, const QString& Prompt, QString& Value, int MaxLength = 0) override;

    QList<bool> Answers;        // consumed by Question, front first
    QStringList InputAnswers;   // consumed by InputBox, front first
    QList<TShown> Shown;

    QStringList Texts(const QString& Kind) const;
    // Runs while a box is "open", for tests of what happens meanwhile.
    std::function<void()> WhileOpen;
};
